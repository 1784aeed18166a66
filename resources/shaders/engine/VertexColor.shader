// Untextured: the vertex colour tinted by _Color.
@shader Engine/VertexColor
@blend alpha
@zwrite off
@ztest lequal
@cull off
@batch on
@default _Color 1 1 1 1

@vertex
out vec4 v_color;
void main() {
  gl_Position = _MVP * vec4(a_Position, 1.0);
  v_color = a_Color;
}

@fragment
uniform vec4 _Color;
in vec4 v_color;
void main() {
  fragColor = _Color * v_color;
}
