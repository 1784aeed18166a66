// The jigsaw picture as a white silhouette.
@shader Popups/JigsawWhiteImage
@blend alpha
@zwrite off
@ztest always
@cull off
@default _Color 1 1 1 1
@default _MainTex white

@vertex
out vec2 v_uv;
out vec4 v_color;
void main() {
  gl_Position = _MatrixVP * (_ObjectToWorld * vec4(a_Position, 1.0));
  v_uv = a_TexCoord0.xy;
  v_color = a_Color;
}

@fragment
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 v_uv;
in vec4 v_color;
void main() {
  fragColor = vec4(1.0, 1.0, 1.0, texture(_MainTex, v_uv).a) * _Color * v_color;
}
