// Colouring pages: the line art of the main texture multiplied by the painting of the page
// in _ARTex, read through the second UV set (which maps the surface into the page's paint
// canvas). Tinted by _Color and the vertex colour; MASK cuts to the world-space _MaskRect.
@shader ZozuVeradi/DefaultARPaint
@blend alpha
@zwrite off
@ztest lequal
@cull off
@batch on
@keywords MASK
@default _Color 1 1 1 1
@default _MainTex white
@default _ARTex white
@default _MaskRect -100000 -100000 100000 100000

@vertex
uniform vec4 _MainTex_ST;
out vec2 v_uv;
out vec2 v_paintUv;
out vec4 v_color;
out vec2 v_world;
void main() {
  vec4 world = _ObjectToWorld * vec4(a_Position, 1.0);
  gl_Position = _MatrixVP * world;
  v_uv = a_TexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  v_paintUv = a_TexCoord1.xy;
  v_color = a_Color;
  v_world = world.xy;
}

@fragment
uniform sampler2D _MainTex;
uniform sampler2D _ARTex;
uniform vec4 _Color;
uniform vec4 _MaskRect;
in vec2 v_uv;
in vec2 v_paintUv;
in vec4 v_color;
in vec2 v_world;
void main() {
#ifdef MASK
  if (v_world.x < _MaskRect.x || v_world.y < _MaskRect.y || v_world.x > _MaskRect.z || v_world.y > _MaskRect.w)
    discard;
#endif
  vec4 paint = texture(_ARTex, v_paintUv);
  fragColor = texture(_MainTex, v_uv) * vec4(paint.rgb, 1.0) * _Color * v_color;
}
