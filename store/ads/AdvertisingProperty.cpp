/*
 * Converts advertising documents between JSON text, a generic value tree and typed records. Two
 * field tables pair each JSON name with a member pointer, and the same tables drive reading and
 * writing, so both directions stay in step. Reading goes from the root list through ReadContainer
 * to each image; writing mirrors that path and leaves out null records. Only the nested lists,
 * "adContainers" and "images", are handled outside the tables.
 */
#include "store/ads/AdvertisingProperty.h"

#include <variant>

#include "engine/core/Log.h"
#include "foundation/formats/JSON.h"

namespace NuvoraCore::Advertising {
namespace {

// A missing key and a value of another kind both give an empty text, so the caller can't tell them
// from a stored "".
std::string Text(const ValueMap& map, const char* key) {
    const Value* v = map.Find(key);
    return v && v->IsString() ? v->ToStdString() : std::string();
}

// Nothing is converted: a number 1 or a text "true" reads as false.
bool Flag(const ValueMap& map, const char* key) {
    const Value* v = map.Find(key);
    return v && v->Is(ValueKind::Bool) ? v->AsBool() : false;
}

// The map entries of the list under key; other entries are skipped with a warning.
std::vector<const ValueMap*> Entries(const ValueMap& map, const char* key) {
    // The pointers are borrowed from the list inside the map, so they may be used only while that
    // tree lives and stays unchanged.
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

// One plain field of a record: its JSON name and where it lives, in document order.
template <class Record>
struct Field {
    const char* name;
    // The alternative held selects the JSON kind: a text member or a boolean one. A member of a
    // third type needs a new alternative here and a branch in both ReadFields and WriteFields.
    std::variant<std::string Record::*, bool Record::*> member;
};

// A new plain member must get a row here, or it is neither read nor written.
const Field<ImagesProperty> kImageFields[] = {
    {"imageType", &ImagesProperty::imageType},
    {"imagePath", &ImagesProperty::imagePath},
    {"version", &ImagesProperty::version},
    {"locale", &ImagesProperty::locale},
    {"buttonText", &ImagesProperty::buttonText},
    {"buttonmainColor", &ImagesProperty::buttonmainColor},
    {"buttonoutlineColor", &ImagesProperty::buttonoutlineColor},
    {"localPathImage", &ImagesProperty::localPathImage},
};

// "images" follows these.
const Field<AdContainer> kContainerFields[] = {
    {"isActive", &AdContainer::isActive},
    {"appName", &AdContainer::appName},
    {"appleid", &AdContainer::appleid},
    {"providerToken", &AdContainer::providerToken},
    {"campaignToken", &AdContainer::campaignToken},
    {"urlscheme", &AdContainer::urlscheme},
    {"urlappstore", &AdContainer::urlappstore},
    {"urlandroid", &AdContainer::urlandroid},
};

// N is deduced from the table, so adding a row needs no change to a count.
template <class Record, std::size_t N>
std::shared_ptr<Record> ReadFields(const ValueMap& map, const Field<Record> (&fields)[N]) {
    auto record = std::make_shared<Record>();
    for (const Field<Record>& field : fields) {
        if (auto* text = std::get_if<std::string Record::*>(&field.member))
            (*record).*(*text) = Text(map, field.name);
        else
            (*record).*std::get<bool Record::*>(field.member) = Flag(map, field.name);
    }
    return record;
}

// Writes each row even at its default, so an empty record still yields every key, with "" or
// false.
template <class Record, std::size_t N>
Value WriteFields(const Record& record, const Field<Record> (&fields)[N]) {
    Value out = Value::NewMap(N);
    for (const Field<Record>& field : fields) {
        if (auto* text = std::get_if<std::string Record::*>(&field.member))
            out.AsMap()->Set(Value(field.name), Value(record.*(*text)));
        else
            out.AsMap()->Set(Value(field.name), Value(record.*std::get<bool Record::*>(field.member)));
    }
    return out;
}

// The plain fields come first because ReadFields creates the record the images are then added to.
std::shared_ptr<AdContainer> ReadContainer(const ValueMap& map) {
    std::shared_ptr<AdContainer> container = ReadFields(map, kContainerFields);
    for (const ValueMap* image : Entries(map, "images"))
        container->images.push_back(ReadFields(*image, kImageFields));
    return container;
}

// The image list is filled before it is set under its name, so the result doesn't depend on
// whether Set copies it.
Value ContainerValue(const AdContainer& container) {
    Value images = Value::NewList(container.images.size());
    for (const auto& image : container.images)
        if (image)
            images.AsList()->push_back(WriteFields(*image, kImageFields));
    Value out = WriteFields(container, kContainerFields);
    out.AsMap()->Set(Value("images"), images);
    return out;
}

} // namespace

// The names must equal the imageType texts of the documents, since GetImagePropByType compares
// them exactly.
const char* ImagePropertyTypeName(ImagePropertyType type) {
    switch (type) {
    case ImagePropertyType::banner:
        return "banner";
    case ImagePropertyType::icon:
        return "icon";
    case ImagePropertyType::iconbutton:
        return "iconbutton";
    }
    // Reached only by a value outside the enumerators, such as one cast from 3.
    return "";
}

// A map without an "adContainers" list is accepted and gives an empty property; only a root of
// another kind gives nothing.
std::optional<AdvertisingProperty> AdvertisingProperty::FromValue(const Value& root) {
    if (!root.IsMap())
        return std::nullopt;
    AdvertisingProperty property;
    for (const ValueMap* container : Entries(*root.AsMap(), "adContainers"))
        property.adContainers.push_back(ReadContainer(*container));
    return property;
}

// The decoded tree is a temporary that lives until FromValue returns. That suffices, because the
// records own copies of their texts.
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
