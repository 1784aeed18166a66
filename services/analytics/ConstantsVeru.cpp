/*
 * Translates an event's parameter names into the generic column names of the analytics row. The
 * lookup takes two steps, first the event's row and then the parameter within it, and events with
 * the "iad-" prefix skip the table. The upload pass in NuvoraAnalytics calls it for each parameter
 * of a queued record. An empty result is no failure there: the parameter then travels under its
 * own name.
 */
#include "services/analytics/ConstantsVeru.h"

namespace {
using Row = std::map<std::string, std::string>;
}

// Built on the first call and kept until the program ends, so the returned reference stays valid
// and callers need no copy. Column numbers have meaning only within one event: "param_str_0" holds
// a car for one event and a map for another. Within a row each parameter needs a column of its
// own, because the upload keeps just the first value written to a column. Numbers may have gaps;
// "garage" sits in "param_str_8" wherever it occurs, so "garage_sticker_pasted" fills columns 0, 1
// and 8.
const std::map<std::string, Row>& ConstantsVeru::eventParamsCollection() {
  static const std::map<std::string, Row> table = {
      {"Start_Version", {{"version", "param_str_0"}}},
      {"Current_Version", {{"version", "param_str_0"}, {"Min_version", "param_str_1"}}},
      {"start_session", {{"session", "param_int_0"}}},
      {"show_bonus_garage", {{"status", "param_str_0"}, {"number_of_cars", "param_int_0"}}},
      {"isInstalled_App_beforegarageshow", {{"nameApp", "param_str_0"}, {"isInstalled", "param_str_1"}}},
      {"tapon_closedgift_car", {{"car", "param_str_0"}, {"task", "param_str_1"}}},
      {"task_installApp_show", {{"answer", "param_str_0"}, {"nameApp", "param_str_1"}}},
      {"task_completed_popup_show", {{"answer", "param_str_0"}}},
      {"tapon_received_bonus_car", {{"car", "param_str_0"}}},
      {"tapon_ads", {{"name", "param_str_0"}, {"scene", "param_str_1"}}},
      {"parentgate_tapon_ads_true", {{"name", "param_str_0"}, {"scene", "param_str_1"}}},
      {"Outdoor_taponcar", {{"key", "param_str_0"}, {"garage", "param_str_8"}}},
      {"paintTool_click", {{"city", "param_str_0"}, {"garage", "param_str_8"}}},
      {"Tap_on_garage_button", {{"city", "param_str_0"}, {"garage", "param_str_8"}}},
      {"tapon_garage_button_onroad", {{"map", "param_str_0"}, {"garage", "param_str_8"}}},
      {"tapon_gift_car", {{"car", "param_str_0"}, {"garage", "param_str_8"}}},
      {"tapon_arrow_button_outdoor", {{"arrow", "param_str_0"}, {"targetGarage", "param_str_7"}}},
      {"road_progress", {{"map", "param_str_0"}, {"part", "param_str_1"}}},
      {"garage_painting_paint", {{"name", "param_str_0"}}},
      {"garage_painting_complete", {{"garage", "param_str_8"}}},
      {"garage_sticker_complete", {{"garage", "param_str_8"}}},
      {"garage_wheel_complete", {{"garage", "param_str_8"}}},
      {"garage_upgrade_complete", {{"garage", "param_str_8"}}},
      {"city_completeroad", {{"locationName", "param_str_0"}, {"garage", "param_str_8"}}},
      {"city_completefinal", {{"locationName", "param_str_0"}, {"garage", "param_str_8"}}},
      {"map_tapon_location", {{"locationName", "param_str_0"}}},
      {"garage_wheel_pasted", {{"key", "param_str_0"}, {"garage", "param_str_8"}}},
      {"garage_sticker_pasted", {{"type", "param_str_0"}, {"name", "param_str_1"}, {"garage", "param_str_8"}}},
      {"Garage_upgrade_pasted", {{"key", "param_str_0"}, {"name", "param_str_1"}, {"garage", "param_str_8"}}},
      {"garage_wheel_dropped", {{"key", "param_str_0"}, {"garage", "param_str_8"}}},
      {"garage_sticker_dropped", {{"type", "param_str_0"}, {"name", "param_str_1"}, {"garage", "param_str_8"}}},
      {"garage_upgrade_dropped", {{"key", "param_str_0"}, {"name", "param_str_1"}, {"garage", "param_str_8"}}},
      {"quit_app", {{"Scene", "param_str_0"}, {"garage", "param_str_8"}}},
      {"app_pause", {{"Scene", "param_str_0"}, {"garage", "param_str_8"}}},
      {"garage_tapon_carbutton", {{"garage", "param_str_8"}, {"Scene", "param_str_1"}}},
      {"tapon_home", {{"garage", "param_str_8"}, {"scene", "param_str_1"}}},
      {"garage_painting_afterplace", {{"after_scene", "param_str_0"}, {"garage", "param_str_8"}}},
      {"rate_show", {{"times", "param_int_0"}}},
      {"rate_popup_like_app", {{"answers", "param_str_0"}, {"type_rate", "param_str_1"}}},
      {"rate_single_popup_parent_gate", {{"variant", "param_str_0"}, {"try", "param_int_0"}}},
      {"rate_popup_parent_gate", {{"variant", "param_str_0"}, {"try", "param_int_0"}}},
      {"rate_im_like_app", {{"type_rate", "param_str_1"}, {"answer", "param_str_0"}}},
      {"rate_popup_with_gate", {{"variant", "param_str_0"}, {"type_rate", "param_str_1"}, {"try", "param_int_0"}}},
      {"rate_im_tapon_rating", {{"Rating", "param_int_0"}}},
      {"isInstalled_App", {{"NameApp", "param_int_0"}, {"IsInstalled", "param_str_1"}}},
      {"task_completed", {{"nameApp", "param_str_0"}}},
      {"app_install",
       {{"Screen.width", "param_int_0"}, {"Screen.height", "param_int_1"}, {"systemMemorySize", "param_int_2"},
        {"graphicsDeviceName", "param_str_0"}, {"graphicsMemorySize", "param_int_3"},
        {"deviceModel", "param_str_1"}, {"operatingSystem", "param_str_2"}}},
      {"cohort", {{"cohort_day", "param_int_0"}, {"cohort_month", "param_int_1"}, {"cohort_week", "param_int_2"}}},
      {"Exception",
       {{"timestamp", "param_time_0"}, {"platform", "param_str_0"}, {"version", "param_str_1"},
        {"type", "param_str_2"}, {"Stack", "param_str_3"}, {"Message", "param_str_4"},
        {"Device_Model", "param_str_5"}}},
      {"rate_im_tap_on_stars", {{"tapon", "param_str_0"}, {"rating", "param_int_0"}}},
      {"rate_im_ask_review", {{"answer", "param_str_0"}}},
      {"rate_im_write_review", {{"button", "param_str_0"}, {"stars", "param_int_0"}, {"text", "param_str_1"}}},
      {"show_push_banner", {{"type", "param_str_0"}, {"scene", "param_str_1"}}},
      {"tapon_push_banner", {{"type", "param_str_0"}, {"scene", "param_str_1"}}},
      {"openapp_bypush", {{"term", "param_str_0"}, {"count", "param_int_0"}}},
      {"push_permission", {{"status", "param_str_0"}}},
  };
  // Event names must be unique in the list above, since a std::map built from a list keeps one
  // entry per key and ignores a repeated one.
  return table;
}

// For example, "rate_show" with "times" gives "param_int_0", while "tapon_home" with "Scene" gives
// an empty string because that row spells it "scene". The "index" that SetEvent adds to the
// parameters is in no row, so it too comes back empty.
std::string ConstantsVeru::GetColumnsNameFromEventParams(const std::string& eventName,
                                                         const std::string& eventParam) {
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test. It is decided before the table is read, so a row whose name began with "iad-"
  // would have no effect.
  if (eventName.rfind("iad-", 0) == 0) return eventParam == "value" ? "param_str_0" : std::string();
  const auto& table = eventParamsCollection();
  auto row = table.find(eventName);
  // An unknown event name is answered like an unknown parameter, so a new event can be sent before
  // it has a row here.
  if (row == table.end()) return std::string();
  auto column = row->second.find(eventParam);
  return column == row->second.end() ? std::string() : column->second;
}
