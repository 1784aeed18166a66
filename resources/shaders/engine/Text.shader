// Glyphs from an Alpha8 atlas: the colour comes from the vertices, the coverage from the atlas.
@shader Engine/Text
@blend alpha
@zwrite off
@ztest lequal
@cull off
@batch on
@keywords CLIP_RECT
@default _Color 1 1 1 1
@default _MainTex white
@default _ClipRect -100000 -100000 100000 100000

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
uniform vec4 _ClipRect;
in vec2 v_uv;
in vec4 v_color;
in vec2 v_world;
void main() {
  vec4 c = v_color * _Color;
  c.a *= texture(_MainTex, v_uv).a;
#ifdef CLIP_RECT
  if (v_world.x < _ClipRect.x || v_world.y < _ClipRect.y || v_world.x > _ClipRect.z || v_world.y > _ClipRect.w)
    discard;
#endif
  fragColor = c;
}
