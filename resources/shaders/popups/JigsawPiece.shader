// A jigsaw piece: the atlas gives its shape (alpha) and its drawn edge (colour, multiplied in);
// the picture shows inside it through the second texture coordinates.
@shader Popups/JigsawPiece
@blend alpha
@zwrite off
@ztest always
@cull off
@keywords CLIP_RECT
@default _Color 1 1 1 1
@default _MainTex white
@default _ImageTex white
@default _ClipRect -100000 -100000 100000 100000

@vertex
out vec2 v_uv0;
out vec2 v_uv1;
out vec4 v_color;
out vec2 v_world;
void main() {
  vec4 world = _ObjectToWorld * vec4(a_Position, 1.0);
  gl_Position = _MatrixVP * world;
  v_uv0 = a_TexCoord0.xy;
  v_uv1 = a_TexCoord1.xy;
  v_color = a_Color;
  v_world = world.xy;
}

@fragment
uniform sampler2D _MainTex;
uniform sampler2D _ImageTex;
uniform vec4 _Color;
uniform vec4 _ClipRect;
in vec2 v_uv0;
in vec2 v_uv1;
in vec4 v_color;
in vec2 v_world;
void main() {
  vec4 shape = texture(_MainTex, v_uv0);
  vec4 picture = texture(_ImageTex, v_uv1);
  vec4 c = vec4(picture.rgb * shape.rgb, picture.a * shape.a) * _Color * v_color;
#ifdef CLIP_RECT
  if (v_world.x < _ClipRect.x || v_world.y < _ClipRect.y || v_world.x > _ClipRect.z || v_world.y > _ClipRect.w)
    discard;
#endif
  fragColor = c;
}
