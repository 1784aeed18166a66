// Colouring pictures. Fill: the surface turns from _OldColor to _Color as _Transition rises
// from 0 to 1, each point once _Transition passes the mask value in _AnimationTex there; the
// line art of the main texture is drawn over the colour. BRUSH: the line art multiplied by the
// paint layer in _AnimationTex, both read at the first UV set. MASK cuts to _MaskRect.
@shader ZozuVeradi/Coloring
@blend alpha
@zwrite off
@ztest lequal
@cull off
@batch on
@keywords MASK BRUSH
@default _Color 1 1 1 1
@default _OldColor 1 1 1 1
@default _Transition 1
@default _MainTex white
@default _AnimationTex white
@default _MaskRect -100000 -100000 100000 100000

@vertex
uniform vec4 _MainTex_ST;
out vec2 v_uv;
out vec2 v_maskUv;
out vec4 v_color;
out vec2 v_world;
void main() {
  vec4 world = _ObjectToWorld * vec4(a_Position, 1.0);
  gl_Position = _MatrixVP * world;
  v_uv = a_TexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  v_maskUv = a_TexCoord0.xy;
  v_color = a_Color;
  v_world = world.xy;
}

@fragment
uniform sampler2D _MainTex;
uniform sampler2D _AnimationTex;
uniform vec4 _Color;
uniform vec4 _OldColor;
uniform float _Transition;
uniform vec4 _MaskRect;
in vec2 v_uv;
in vec2 v_maskUv;
in vec4 v_color;
in vec2 v_world;
void main() {
#ifdef MASK
  if (v_world.x < _MaskRect.x || v_world.y < _MaskRect.y || v_world.x > _MaskRect.z || v_world.y > _MaskRect.w)
    discard;
#endif
  vec4 art = texture(_MainTex, v_uv);
#ifdef BRUSH
  vec4 paint = texture(_AnimationTex, v_maskUv);
  fragColor = art * vec4(paint.rgb, 1.0) * _Color * v_color;
#else
  // A soft edge of a tenth, placed so that 0 shows only the old colour and 1 only the new.
  float m = texture(_AnimationTex, v_maskUv).r;
  float reveal = clamp((_Transition * 1.1 - m) / 0.1, 0.0, 1.0);
  vec4 colour = mix(_OldColor, _Color, reveal);
  fragColor = art * colour * v_color;
#endif
}
