// An open page of the 3D book: the page picture with the page's half of the spread's text
// layer laid over it (the text picture's own alpha decides where it covers the picture).
@shader FlipBook/PageText
@blend off
@zwrite on
@ztest lequal
@cull off
@default _Color 1 1 1 1
@default _MainTex white
@default _TextTex clear

@vertex
uniform vec4 _MainTex_ST;
uniform vec4 _TextTex_ST;
out vec2 v_uv;
out vec2 v_text;
out vec4 v_color;
void main() {
  gl_Position = _MVP * vec4(a_Position, 1.0);
  v_uv = a_TexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  v_text = a_TexCoord0.xy * _TextTex_ST.xy + _TextTex_ST.zw;
  v_color = a_Color;
}

@fragment
uniform sampler2D _MainTex;
uniform sampler2D _TextTex;
uniform vec4 _Color;
in vec2 v_uv;
in vec2 v_text;
in vec4 v_color;
void main() {
  vec4 picture = texture(_MainTex, v_uv);
  vec4 text = texture(_TextTex, v_text);
  vec3 c = mix(picture.rgb, text.rgb, text.a);
  fragColor = vec4(c, 1.0) * _Color * v_color;
}
