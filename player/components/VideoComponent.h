#pragma once

#include "player/components/MeshComponent.h"

namespace ZozuVeradi::Components {

// The book's "video" component: a mesh component under a type key of its own, with no
// behaviour beyond the mesh's.
class VideoComponent : public ComponentOf<VideoComponent, NoSettings, MeshComponent> {
public:
    VideoComponent();
    ~VideoComponent() override;
};

}  // namespace ZozuVeradi::Components
