#pragma once

namespace ZozuVeradi::Popups::Pipe {

// Registers the tile-rotation popup kind and the maker of its board on the popup canvas.
class PipeTypes {
public:
    static void Register();
};

}  // namespace ZozuVeradi::Popups::Pipe
