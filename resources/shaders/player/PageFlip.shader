// The rolling page of the screen flip. The vertex colour says which face is drawn: alpha is how
// much of the picture shows (1 on the printed front, faint on the bare back, as if seen through
// the paper) and blue the tone of the paper behind it. Only faces turned to the viewer are drawn;
// the depth test keeps the roll in front of the flat part it passes over. The sheet darkens as
// it rises off its flat place (the second texture channel) towards the viewer.
@shader Player/PageFlip
@blend off
@zwrite on
@ztest lequal
@cull back
@batch off
@default _Color 1 1 1 1
@default _MainTex white
@default _PaperColor 0.97 0.95 0.9 1
@default _RollShade 0.15

@vertex
uniform vec4 _MainTex_ST;
out vec2 v_uv;
out vec4 v_color;
out float v_rise;
void main() {
  gl_Position = _MVP * vec4(a_Position, 1.0);
  v_uv = a_TexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  v_color = a_Color;
  // Rising towards the viewer is negative z; the flat place lies at z = 0.
  float moved = distance(a_Position.xy, a_TexCoord1.xy);
  v_rise = moved > 0.5 ? clamp(-a_Position.z / 300.0, 0.0, 1.0) : 0.0;
}

@fragment
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _PaperColor;
uniform float _RollShade;
in vec2 v_uv;
in vec4 v_color;
in float v_rise;
void main() {
  vec3 picture = texture(_MainTex, v_uv).rgb * _Color.rgb;
  vec3 paper = _PaperColor.rgb * mix(1.0, 0.85 + 0.15 * v_color.b, step(v_color.a, 0.99));
  vec3 c = mix(paper, picture, v_color.a);
  c *= 1.0 - _RollShade * v_rise;
  fragColor = vec4(c, 1.0);
}
