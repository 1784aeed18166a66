#pragma once

namespace ZozuVeradi::Popups::Jigsaw {

// The jigsaw's popup kind and its board on the popup canvas.
class JigsawTypes {
public:
    // Registers the "jigsaw" popup kind and the board maker (again is harmless).
    static void Register();
    // The name of the piece shader, registered from the code's own source on first use.
    static const char* const kPieceShader;
    static const char* const kWhiteImageShader;
};

}  // namespace ZozuVeradi::Popups::Jigsaw
