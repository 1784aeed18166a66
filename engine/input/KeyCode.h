#pragma once

namespace Engine {

// Keys the engine reports. The Android back key arrives as Escape.
enum class KeyCode {
    None = 0,
    Backspace,
    Tab,
    Return,
    Escape,
    Space,
    Delete,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    Home,
    End,
    KeypadEnter,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    Count
};

}  // namespace Engine
