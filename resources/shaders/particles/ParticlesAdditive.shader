// Particles of a page: the particle texture tinted by _TintColor and by the vertex colour, which
// carries each particle's colour and opacity over its life.
// Added onto what is below (sparkles, glows).
@shader ZozuVeradi/ParticlesAdditive
@blend additive
@zwrite off
@ztest lequal
@cull off
@default _TintColor 1 1 1 1
@default _MainTex white

@vertex
uniform vec4 _MainTex_ST;
out vec2 v_uv;
out vec4 v_color;
void main() {
  gl_Position = _MatrixVP * (_ObjectToWorld * vec4(a_Position, 1.0));
  v_uv = a_TexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  v_color = a_Color;
}

@fragment
uniform sampler2D _MainTex;
uniform vec4 _TintColor;
in vec2 v_uv;
in vec4 v_color;
void main() {
  fragColor = texture(_MainTex, v_uv) * _TintColor * v_color;
}
