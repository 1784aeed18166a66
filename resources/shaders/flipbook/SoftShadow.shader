// Soft shadow quad under the turning cover and the turning page: _Color (alpha = darkness)
// fading to nothing over the outer _Softness of the quad on every side, times the vertex colour.
@shader FlipBook/SoftShadow
@blend alpha
@zwrite off
@ztest lequal
@cull off
@batch off
@queue 2800
@default _Color 0 0 0 0.45
@default _Softness 0.35

@vertex
out vec2 v_uv;
out vec4 v_color;
void main() {
  gl_Position = _MVP * vec4(a_Position, 1.0);
  v_uv = a_TexCoord0.xy;
  v_color = a_Color;
}

@fragment
uniform vec4 _Color;
uniform float _Softness;
in vec2 v_uv;
in vec4 v_color;
void main() {
  vec2 edge = min(v_uv, 1.0 - v_uv);
  float soft = max(_Softness, 0.001);
  float fade = smoothstep(0.0, soft, edge.x) * smoothstep(0.0, soft, edge.y);
  fragColor = vec4(_Color.rgb, _Color.a * fade) * v_color;
}
