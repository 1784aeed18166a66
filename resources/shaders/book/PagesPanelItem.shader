// Page thumbnails of a pages panel: the page picture with the button frame (_ButtonTex) laid
// over it by the frame's alpha. While _Active is 1 the thumbnail is lightened, so that the
// current or pressed page stands out. The vertex alpha carries the opacity.
@shader ZozuVeradi/PagesPanelItem
@blend alpha
@zwrite off
@ztest lequal
@cull off
@default _Color 1 1 1 1
@default _MainTex white
@default _ButtonTex clear
@default _Active 0

@vertex
uniform vec4 _MainTex_ST;
out vec2 v_uv;
out vec2 v_frameUv;
out vec4 v_color;
void main() {
  gl_Position = _MatrixVP * (_ObjectToWorld * vec4(a_Position, 1.0));
  v_uv = a_TexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  v_frameUv = a_TexCoord0.xy;
  v_color = a_Color;
}

@fragment
uniform sampler2D _MainTex;
uniform sampler2D _ButtonTex;
uniform vec4 _Color;
uniform float _Active;
in vec2 v_uv;
in vec2 v_frameUv;
in vec4 v_color;
void main() {
  vec4 picture = texture(_MainTex, v_uv);
  vec4 frame = texture(_ButtonTex, v_frameUv);
  vec3 rgb = mix(picture.rgb, frame.rgb, frame.a);
  float alpha = max(picture.a, frame.a);
  rgb = mix(rgb, vec3(1.0), 0.3 * clamp(_Active, 0.0, 1.0));
  fragColor = vec4(rgb, alpha) * _Color * v_color;
}
