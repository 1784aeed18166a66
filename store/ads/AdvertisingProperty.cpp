#include "store/ads/AdvertisingProperty.h"

#include "engine/core/Log.h"
#include "foundation/formats/JSON.h"

namespace NuvoraCore::Advertising {
namespace {

std::string Text(const ValueMap& map, const char* key) {
    const Value* v = map.Find(key);
    return v && v->IsString() ? v->ToStdString() : std::string();
}

bool Flag(const ValueMap& map, const char* key) {
    const Value* v = map.Find(key);
    return v && v->Is(ValueKind::Bool) ? v->AsBool() : false;
}

// The map entries of the list under key; other entries are skipped with a warning.
std::vector<const ValueMap*> Entries(const ValueMap& map, const char* key) {
    std::vector<const ValueMap*> out;
    const Value* v = map.Find(key);
    if (!v || !v->IsList())
        return out;
    for (const Value& item : *v->AsList()) {
        if (item.IsMap())
            out.push_back(item.AsMap().get());
        else
            Engine::Log::Warning(std::string("advertising: an entry of \"") + key +
                                 "\" is not an object; skipped");
    }
    return out;
}

std::shared_ptr<ImagesProperty> ReadImage(const ValueMap& map) {
    auto image = std::make_shared<ImagesProperty>();
    image->imageType = Text(map, "imageType");
    image->imagePath = Text(map, "imagePath");
    image->version = Flag(map, "version");
    image->locale = Text(map, "locale");
    image->buttonText = Text(map, "buttonText");
    image->buttonmainColor = Text(map, "buttonmainColor");
    image->buttonoutlineColor = Text(map, "buttonoutlineColor");
    image->localPathImage = Text(map, "localPathImage");
    return image;
}

std::shared_ptr<AdContainer> ReadContainer(const ValueMap& map) {
    auto container = std::make_shared<AdContainer>();
    container->isActive = Flag(map, "isActive");
    container->appName = Text(map, "appName");
    container->appleid = Text(map, "appleid");
    container->providerToken = Text(map, "providerToken");
    container->campaignToken = Text(map, "campaignToken");
    container->urlscheme = Text(map, "urlscheme");
    container->urlappstore = Text(map, "urlappstore");
    container->urlandroid = Text(map, "urlandroid");
    for (const ValueMap* image : Entries(map, "images"))
        container->images.push_back(ReadImage(*image));
    return container;
}

Value ImageValue(const ImagesProperty& image) {
    return Value::Map({"imageType", image.imageType, "imagePath", image.imagePath, "version",
                       image.version, "locale", image.locale, "buttonText", image.buttonText,
                       "buttonmainColor", image.buttonmainColor, "buttonoutlineColor",
                       image.buttonoutlineColor, "localPathImage", image.localPathImage});
}

Value ContainerValue(const AdContainer& container) {
    Value images = Value::NewList(container.images.size());
    for (const auto& image : container.images)
        if (image)
            images.AsList()->push_back(ImageValue(*image));
    return Value::Map({"isActive", container.isActive, "appName", container.appName, "appleid",
                       container.appleid, "providerToken", container.providerToken,
                       "campaignToken", container.campaignToken, "urlscheme",
                       container.urlscheme, "urlappstore", container.urlappstore, "urlandroid",
                       container.urlandroid, "images", images});
}

} // namespace

const char* ImagePropertyTypeName(ImagePropertyType type) {
    switch (type) {
    case ImagePropertyType::banner:
        return "banner";
    case ImagePropertyType::icon:
        return "icon";
    case ImagePropertyType::iconbutton:
        return "iconbutton";
    }
    return "";
}

std::optional<AdvertisingProperty> AdvertisingProperty::FromValue(const Value& root) {
    if (!root.IsMap())
        return std::nullopt;
    AdvertisingProperty property;
    for (const ValueMap* container : Entries(*root.AsMap(), "adContainers"))
        property.adContainers.push_back(ReadContainer(*container));
    return property;
}

std::optional<AdvertisingProperty> AdvertisingProperty::FromJson(std::string_view json) {
    return FromValue(NuvoraWerk::Prefs::JSON::JsonDecode(json));
}

Value AdvertisingProperty::ToValue() const {
    Value list = Value::NewList(adContainers.size());
    for (const auto& container : adContainers)
        if (container)
            list.AsList()->push_back(ContainerValue(*container));
    return Value::Map({"adContainers", list});
}

std::string AdvertisingProperty::ToJson() const {
    // The tree holds only texts, booleans, lists and maps, which JSON always writes.
    return NuvoraWerk::Prefs::JSON::JsonEncode(ToValue()).value_or(std::string());
}

} // namespace NuvoraCore::Advertising
