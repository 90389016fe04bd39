/*
 * Translates between the label names stored by back-end clips or project items and the hues of
 * session clips. Reading takes a label text from a string property, looks it up in the label
 * colour table and turns the colour into a hue; writing goes the other way, trying the table's
 * colours and storing the name of the nearest. Both directions pass through LabelColorToHue, so
 * their hues can be compared directly.
 */
#include "translation/ClipLabelColors.h"

#include <cmath>
#include <set>
#include <string>

#include "be/LabelColors.h"
#include "be/Properties.h"
#include "frame/StaticConstants.h"
#include "qelui/Drawbot.h"
#include "translation/BackendAccess.h"

namespace tbs::project {

using qelcore::classref::Query;

namespace {

/// Walks the label table in the preferences' index order, each key once.
template <typename Visit>
void ForEachLabelColor(Visit&& visit) {
    const auto& table = constants::GetLabelColorTable();
    std::set<qelcore::utility::ImmutableString> seen;
    for (const auto& key : BE::GetPrefsLabelColorKeys()) {
        auto row = table.find(key);
        // A preference key without a table row is passed over; insert reports a key met before, so
        // a repeated one is not visited again.
        if (row == table.end() || !seen.insert(key).second) continue;
        visit(row->first, row->second);
    }
}

}  // namespace

double LabelColorToHue(uint32_t color) {
    // Red sits in the lowest byte: 0x0000FF00 gives green 1.0 with red and blue 0, a hue of 120
    // degrees.
    qelui::drawbot::ColorRGBA rgba;
    rgba.red = float(color & 0xFFu) / 255.0f;
    rgba.green = float((color >> 8) & 0xFFu) / 255.0f;
    rgba.blue = float((color >> 16) & 0xFFu) / 255.0f;
    rgba.alpha = 1.0f;
    double hue = 0, saturation = 0, brightness = 0;
    qelui::drawbot::RGBtoHSB<double>(rgba, hue, saturation, brightness, true);
    return hue;
}

bool UseProjectItemOrMasterClipProperties(const InterfaceRef<BE::IProject>& project) {
    auto properties = Query<BE::IProperties>(project);
    if (properties.IsEmpty()) return false;
    bool use = false;
    if (!ReadOfOwnType([&] { return GetBoolProperty(properties, constants::kUseProjectItemPropertiesForTrackItems, use); }))
        return false;
    return use;
}

bool ReadClipLabelHue(const InterfaceRef<BE::IProject>& project, const InterfaceRef<BE::IChildClip>& childClip, double& hue) {
    return !childClip.IsEmpty() && ReadClipLabelHue(UseProjectItemOrMasterClipProperties(project), childClip, hue);
}

bool ReadClipLabelHue(bool ofProjectItem, const InterfaceRef<BE::IChildClip>& childClip, double& hue) {
    if (childClip.IsEmpty()) return false;
    std::string label;
    const auto read = [&label](const InterfaceRef<BE::IProperties>& properties, const PropertyKey& key) {
        // The outcome of the read is not passed on: a label that is still empty afterwards is what
        // makes the function answer false.
        ReadOfOwnType([&] { return ReadStringProperty(properties.Get(), key, label); });
    };
    if (!ofProjectItem) {
        read(Query<BE::IProperties>(childClip->GetClip()), constants::kClipLabelName);
    } else {
        // A clip without a master clip has no project item to read: no label.
        auto masterClip = childClip->GetMasterClip();
        if (masterClip.IsEmpty()) return false;
        auto item = masterClip->GetProjectItem();
        if (!item.IsEmpty()) read(Query<BE::IProperties>(item), constants::kColumnPropertyTextLabel);
    }
    if (label.empty()) return false;
    const auto& table = constants::GetLabelColorTable();
    auto row = table.find(qelcore::utility::ImmutableString(label));
    if (row == table.end() || row->second == BE::kPrefsLabelColorUnknownVal) return false;
    hue = LabelColorToHue(row->second);
    return true;
}

int WriteClipLabel(double hue, const InterfaceRef<BE::IClip>& clip) {
    auto actions = Query<BE::IPropertyActions>(clip);
    if (actions.IsEmpty()) return 0;
    // Starting at 0.0 means a row is chosen only when it lies strictly nearer than 0.0 does.
    double bestHue = 0.0;
    std::string chosen;
    ForEachLabelColor([&](const qelcore::utility::ImmutableString& key, uint32_t color) {
        const double rowHue = LabelColorToHue(color);
        // With hue 100 and rows at 60 and then 120, 60 wins first (40 against 100) and 120
        // replaces it (20 against 40).
        if (std::abs(rowHue - hue) < std::abs(bestHue - hue)) {
            bestHue = rowHue;
            chosen = key.ToString();
        }
    });
    // For hue 0.0 the starting distance is already 0, so no row can win and no action is created.
    if (chosen.empty()) return 0;
    auto action = CreateSetStringPropertyAction(actions.Get(), constants::kClipLabelName, chosen, true);
    return ExecuteAction(action, Query<BE::IExecutor>(clip));
}

}  // namespace tbs::project
