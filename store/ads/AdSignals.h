#pragma once
// The signals of the cross-promotion. Views never talk to the controller: they ask for a key
// and receive its list of promoted apps through the signal hub.
//
// Names that start with an underscore and a capital letter are reserved in C++, so the
// "_Scripts" group lives in namespace Scripts.

#include <memory>
#include <string>

#include "engine/platform/SignalHub.h"
#include "store/ads/AdvertisingProperty.h"

namespace NuvoraCore::Advertising {

// The controller's ready list of a key, shared with every view that keeps it.
using AdContainerListPtr = std::shared_ptr<AdContainerList>;

// A key is ready: (key, the apps whose pictures are on disk, in completion order).
struct WaitAdContainers : Engine::Signal<std::string, AdContainerListPtr> {};
// A view asks for a key (the controller answers with WaitAdContainers once it is ready).
struct TryGetAdContainers : Engine::Signal<std::string> {};
// Open the store page of an app (behind the parents' gate).
struct OpenAppStore : Engine::Signal<std::shared_ptr<AdContainer>> {};
// A store page is being opened: the app's urlscheme.
struct OpeningStoreSignal : Engine::Signal<std::string> {};
// An awaited app was found installed: its package id.
struct AppInstalledSignal : Engine::Signal<std::string> {};

} // namespace NuvoraCore::Advertising

namespace Scripts::Advertising {

// Open the store page of an app without the parents' gate.
struct OpenStoreWithoutParentGate
    : Engine::Signal<std::shared_ptr<NuvoraCore::Advertising::AdContainer>> {};
// The daily featured-title banner is about to show.
struct AdBannerShowOnStartSignal : Engine::Signal<> {};
// The name of the book scene where the cross-promotion button was tapped.
struct AdTypeSendSignal : Engine::Signal<std::string> {};

} // namespace Scripts::Advertising

namespace VodoZadud::Scripts::Advertising::Signals {

// The book's "OnShowBanner" (true) and "OnHideBanner" (false).
struct ShowAdButtonSignal : Engine::Signal<bool> {};

} // namespace VodoZadud::Scripts::Advertising::Signals
