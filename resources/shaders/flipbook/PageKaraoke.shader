// An open page with a karaoke text. Besides the picture and the text layer it reads a
// point-filtered word map (_KaraokeTex): red = the ordinal of the text a pixel belongs to,
// green = the word position of its glyph, both as byte values, alpha = 0 outside any text.
// Text pixels of the text numbered _Index whose word w satisfies _From <= w < _To take
// _HighlightColor.
@shader FlipBook/PageKaraoke
@blend off
@zwrite on
@ztest lequal
@cull off
@default _Color 1 1 1 1
@default _HighlightColor 1 0.45 0 1
@default _MainTex white
@default _TextTex clear
@default _KaraokeTex clear
@default _Index 1
@default _From 0
@default _To 0

@vertex
uniform vec4 _MainTex_ST;
uniform vec4 _TextTex_ST;
uniform vec4 _KaraokeTex_ST;
out vec2 v_uv;
out vec2 v_text;
out vec2 v_words;
out vec4 v_color;
void main() {
  gl_Position = _MVP * vec4(a_Position, 1.0);
  v_uv = a_TexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  v_text = a_TexCoord0.xy * _TextTex_ST.xy + _TextTex_ST.zw;
  v_words = a_TexCoord0.xy * _KaraokeTex_ST.xy + _KaraokeTex_ST.zw;
  v_color = a_Color;
}

@fragment
uniform sampler2D _MainTex;
uniform sampler2D _TextTex;
uniform sampler2D _KaraokeTex;
uniform vec4 _Color;
uniform vec4 _HighlightColor;
uniform float _Index;
uniform float _From;
uniform float _To;
in vec2 v_uv;
in vec2 v_text;
in vec2 v_words;
in vec4 v_color;
void main() {
  vec4 picture = texture(_MainTex, v_uv);
  vec4 text = texture(_TextTex, v_text);
  vec4 words = texture(_KaraokeTex, v_words);
  vec3 ink = text.rgb;
  float ordinal = floor(words.r * 255.0 + 0.5);
  float word = floor(words.g * 255.0 + 0.5);
  if (words.a > 0.0 && ordinal == _Index && word >= _From && word < _To) ink = _HighlightColor.rgb;
  vec3 c = mix(picture.rgb, ink, text.a);
  fragColor = vec4(c, 1.0) * _Color * v_color;
}
