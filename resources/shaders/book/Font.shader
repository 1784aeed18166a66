// Page-text glyphs from the font's Alpha8 atlas, tinted by the vertex colour, drawn only inside
// _TextClipRect (min x, min y, max x, max y in -1..1 viewport coordinates of the scene camera),
// which is turned by _Angle degrees about the object's origin (the text's own pivot, also when
// padding or the expanded box puts the area off centre) to follow a rotated text. Each edge of
// _ClipFade (left, bottom, right, top) is the steepness of its fade: 15 fades softly, 1000 cuts.
// Glyphs whose word number (second UV set, x) lies in [_From, _To) take _HighlightColor.
@shader ZozuVeradi/Font
@blend alpha
@zwrite off
@ztest lequal
@cull off
@batch off
@default _Color 1 1 1 1
@default _MainTex white
@default _TextClipRect -100000 -100000 100000 100000
@default _ClipFade 1000 1000 1000 1000
@default _Angle 0
@default _HighlightColor 1 0.8 0 1
@default _From 0
@default _To 0

@vertex
uniform vec4 _MainTex_ST;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_ndc;
out vec2 v_pivot;
out float v_word;
void main() {
  vec4 world = _ObjectToWorld * vec4(a_Position, 1.0);
  gl_Position = _MatrixVP * world;
  vec4 origin = _MatrixVP * (_ObjectToWorld * vec4(0.0, 0.0, 0.0, 1.0));
  v_pivot = origin.xy / origin.w;
  v_uv = a_TexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  v_color = a_Color;
  v_ndc = gl_Position.xy / gl_Position.w;
  v_word = a_TexCoord1.x;
}

@fragment
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _TextClipRect;
uniform vec4 _ClipFade;
uniform float _Angle;
uniform vec4 _HighlightColor;
uniform float _From;
uniform float _To;
in vec2 v_uv;
in vec4 v_color;
in vec2 v_ndc;
in vec2 v_pivot;
in float v_word;
void main() {
  // Rotate in a space with equal units on both axes (viewport height units).
  float aspect = _ScreenParams.x / _ScreenParams.y;
  vec2 scale = vec2(aspect, 1.0);
  vec2 lo = _TextClipRect.xy * scale;
  vec2 hi = _TextClipRect.zw * scale;
  vec2 pivot = v_pivot * scale;
  float a = radians(_Angle);
  float c = cos(a);
  float s = sin(a);
  vec2 d = v_ndc * scale - pivot;
  vec2 p = pivot + vec2(c * d.x - s * d.y, s * d.x + c * d.y);
  // Distance inside each edge times its steepness, clamped to 0..1.
  vec4 inside = vec4(p.x - lo.x, p.y - lo.y, hi.x - p.x, hi.y - p.y) * _ClipFade;
  if (min(min(inside.x, inside.y), min(inside.z, inside.w)) <= 0.0) discard;
  vec4 f = clamp(inside, 0.0, 1.0);
  float fade = f.x * f.y * f.z * f.w;
  float w = floor(v_word + 0.5);
  vec4 tint = (w >= _From && w < _To) ? vec4(_HighlightColor.rgb, _HighlightColor.a * v_color.a) : v_color;
  vec4 col = tint * _Color;
  col.a *= texture(_MainTex, v_uv).a * fade;
  fragColor = col;
}
