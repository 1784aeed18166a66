// Colouring pages that fill themselves: the colours come from _SecondTex (the pre-coloured
// picture; the main texture itself when the book gives none), the shape from the main
// texture's alpha, and any painting in _ARTex (second UV set) multiplies over it.
// Tinted by _Color and the vertex colour; MASK cuts to the world-space _MaskRect.
@shader ZozuVeradi/DefaultARPaintAutoFill
@blend alpha
@zwrite off
@ztest lequal
@cull off
@batch on
@keywords MASK
@default _Color 1 1 1 1
@default _MainTex white
@default _SecondTex white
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
uniform sampler2D _SecondTex;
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
  vec4 fill = texture(_SecondTex, v_uv);
  vec4 paint = texture(_ARTex, v_paintUv);
  fragColor = vec4(fill.rgb * paint.rgb, texture(_MainTex, v_uv).a) * _Color * v_color;
}
