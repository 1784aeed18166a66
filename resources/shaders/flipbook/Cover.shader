// Boards, spine and page-block sides of the 3D book: the main texture tinted by _Color and the
// vertex colour, lit by one fixed light from the reader's side. Both sides of a face are drawn
// (the boards and block sides are seen from both sides as the book opens and closes).
@shader FlipBook/Cover
@blend off
@zwrite on
@ztest lequal
@cull off
@batch off
@default _Color 1 1 1 1
@default _MainTex white
@default _LightDir 0.3 0.45 -1 0
@default _Ambient 0.65

@vertex
uniform vec4 _MainTex_ST;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_normal;
void main() {
  gl_Position = _MVP * vec4(a_Position, 1.0);
  v_uv = a_TexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  v_color = a_Color;
  v_normal = mat3(_ObjectToWorld) * a_Normal;
}

@fragment
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _LightDir;
uniform float _Ambient;
in vec2 v_uv;
in vec4 v_color;
in vec3 v_normal;
void main() {
  float len = length(v_normal);
  // Two-sided: a face lit from behind is as bright as from the front.
  float lambert = len > 0.0 ? abs(dot(v_normal / len, normalize(_LightDir.xyz))) : 1.0;
  float light = _Ambient + (1.0 - _Ambient) * lambert;
  vec4 c = texture(_MainTex, v_uv) * _Color * v_color;
  fragColor = vec4(c.rgb * light, 1.0);
}
