// Soft variant of ZozuVeradi/ParticlesPopup. The cameras render no depth texture, so
// there is nothing to fade against: it draws exactly like the plain variant.
// In popup scenes also cut to the popup window (the global _PopupClipRect, viewport -1..1).
@shader ZozuVeradi/SoftParticlesPopup
@blend alpha
@zwrite off
@ztest lequal
@cull off
@default _TintColor 1 1 1 1
@default _MainTex white
@default _PopupClipRect -100000 -100000 100000 100000

@vertex
uniform vec4 _MainTex_ST;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_clip;
void main() {
  gl_Position = _MatrixVP * (_ObjectToWorld * vec4(a_Position, 1.0));
  v_uv = a_TexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  v_color = a_Color;
  v_clip = gl_Position.xyw;
}

@fragment
uniform sampler2D _MainTex;
uniform vec4 _TintColor;
uniform vec4 _PopupClipRect;
in vec2 v_uv;
in vec4 v_color;
in vec3 v_clip;
void main() {
  vec2 ndc = v_clip.xy / v_clip.z;
  if (ndc.x < _PopupClipRect.x || ndc.y < _PopupClipRect.y || ndc.x > _PopupClipRect.z || ndc.y > _PopupClipRect.w)
    discard;
  fragColor = texture(_MainTex, v_uv) * _TintColor * v_color;
}
