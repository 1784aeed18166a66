#include "flipbook/Cover.h"

namespace FlipBook {

Cover::~Cover() = default;

void Cover::Awake() { Setup(); }
void Cover::Update() { Rebuild(); }
void Cover::OnDestroy() {}
void Cover::Setup() { setUp_ = true; }
void Cover::Rebuild() {}
void Cover::UpdateLeftPageCollider() {}
void Cover::UpdateRightPageCollider() {}
void Cover::CoverPass() {}
void Cover::PagesPass() {}
void Cover::FlippingPagePass() {}
void Cover::ColliderPass() {}
void Cover::ApplyMaterials() {}

}  // namespace FlipBook
