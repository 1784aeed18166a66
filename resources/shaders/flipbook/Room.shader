// The room around the 3D book (background wall, table, floor): an opaque textured surface
// that writes depth, tinted by _Color and the vertex colour.
@shader FlipBook/Room
@blend off
@zwrite on
@ztest lequal
@cull off
@default _Color 1 1 1 1
@default _MainTex white

@vertex
uniform vec4 _MainTex_ST;
out vec2 v_uv;
out vec4 v_color;
void main() {
  gl_Position = _MVP * vec4(a_Position, 1.0);
  v_uv = a_TexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  v_color = a_Color;
}

@fragment
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 v_uv;
in vec4 v_color;
void main() {
  vec4 c = texture(_MainTex, v_uv) * _Color * v_color;
  fragColor = vec4(c.rgb, 1.0);
}
