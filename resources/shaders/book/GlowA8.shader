// ZozuVeradi/Glow for an Alpha8 main texture: the texture gives coverage only, the colour comes
// from _Color and the vertex colour.
@shader ZozuVeradi/GlowA8
@blend alpha
@zwrite off
@ztest lequal
@cull off
@batch on
@keywords MASK
@default _Color 1 1 1 1
@default _MainTex white
@default _MaskRect -100000 -100000 100000 100000
@default _Size 100
@default _Center 2
@default _Pow 0.0001
@default _Opacity 1

@vertex
uniform vec4 _MainTex_ST;
out vec2 v_uv;
out vec2 v_square;
out vec4 v_color;
out vec2 v_world;
void main() {
  vec4 world = _ObjectToWorld * vec4(a_Position, 1.0);
  gl_Position = _MatrixVP * world;
  v_uv = a_TexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  v_square = a_TexCoord0.xy;
  v_color = a_Color;
  v_world = world.xy;
}

@fragment
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _MaskRect;
uniform float _Size;
uniform float _Center;
uniform float _Pow;
uniform float _Opacity;
in vec2 v_uv;
in vec2 v_square;
in vec4 v_color;
in vec2 v_world;
float Ring(float d) {
  float x = clamp(1.0 - abs(d - _Center) * _Size, 0.0, 1.0);
  // pow(0, y) is not defined for every y: outside the ring is exactly nothing.
  return x > 0.0 ? pow(x, max(_Pow, 0.0001)) : 0.0;
}
void main() {
#ifdef MASK
  if (v_world.x < _MaskRect.x || v_world.y < _MaskRect.y || v_world.x > _MaskRect.z || v_world.y > _MaskRect.w)
    discard;
#endif
  float glow = Ring(length(v_square - 0.5) * 2.0) * clamp(_Opacity, 0.0, 1.0);
  vec4 tint = _Color * v_color;
  fragColor = vec4(tint.rgb, tint.a * texture(_MainTex, v_uv).a * glow);
}
