// Scrolled content in popup scenes: as ZozuVeradi/ScrollText, and also cut to the popup
// window, the global _PopupClipRect (min x, min y, max x, max y in the camera's -1..1 viewport
// range) that the popup's camera publishes while it slides.
@shader ZozuVeradi/ScrollTextPopup
@blend alpha
@zwrite off
@ztest lequal
@cull off
@batch off
@keywords MASK
@default _Color 1 1 1 1
@default _MainTex white
@default _Scroll 0
@default _ScrollTextClipRect -100000 -100000 100000 100000
@default _MaskRect -100000 -100000 100000 100000
@default _PopupClipRect -100000 -100000 100000 100000

@vertex
uniform vec4 _MainTex_ST;
uniform float _Scroll;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_local;
out vec2 v_world;
out vec3 v_clip;
void main() {
  vec3 local = a_Position + vec3(0.0, _Scroll, 0.0);
  vec4 world = _ObjectToWorld * vec4(local, 1.0);
  gl_Position = _MatrixVP * world;
  v_uv = a_TexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  v_color = a_Color;
  v_local = local.xy;
  v_world = world.xy;
  // Divided per fragment, so the test also holds under a perspective camera.
  v_clip = gl_Position.xyw;
}

@fragment
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _ScrollTextClipRect;
uniform vec4 _MaskRect;
uniform vec4 _PopupClipRect;
in vec2 v_uv;
in vec4 v_color;
in vec2 v_local;
in vec2 v_world;
in vec3 v_clip;
void main() {
  vec2 ndc = v_clip.xy / v_clip.z;
  if (ndc.x < _PopupClipRect.x || ndc.y < _PopupClipRect.y || ndc.x > _PopupClipRect.z || ndc.y > _PopupClipRect.w)
    discard;
  if (v_local.x < _ScrollTextClipRect.x || v_local.y < _ScrollTextClipRect.y ||
      v_local.x > _ScrollTextClipRect.z || v_local.y > _ScrollTextClipRect.w)
    discard;
#ifdef MASK
  if (v_world.x < _MaskRect.x || v_world.y < _MaskRect.y || v_world.x > _MaskRect.z || v_world.y > _MaskRect.w)
    discard;
#endif
  fragColor = texture(_MainTex, v_uv) * _Color * v_color;
}
