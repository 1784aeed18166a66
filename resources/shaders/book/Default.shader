// Surfaces of book pages: the main texture tinted by _Color and by the vertex colour, whose
// alpha carries the object's opacity. With MASK the surface is cut to _MaskRect, a world-space
// rectangle (min x, min y, max x, max y) handed down by a mask node.
@shader ZozuVeradi/Default
@blend alpha
@zwrite off
@ztest lequal
@cull off
@batch on
@keywords MASK
@default _Color 1 1 1 1
@default _MainTex white
@default _MaskRect -100000 -100000 100000 100000

@vertex
uniform vec4 _MainTex_ST;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_world;
void main() {
  vec4 world = _ObjectToWorld * vec4(a_Position, 1.0);
  gl_Position = _MatrixVP * world;
  v_uv = a_TexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  v_color = a_Color;
  v_world = world.xy;
}

@fragment
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _MaskRect;
in vec2 v_uv;
in vec4 v_color;
in vec2 v_world;
void main() {
#ifdef MASK
  if (v_world.x < _MaskRect.x || v_world.y < _MaskRect.y || v_world.x > _MaskRect.z || v_world.y > _MaskRect.w)
    discard;
#endif
  fragColor = texture(_MainTex, v_uv) * _Color * v_color;
}
