// The keyed-record form of the layout model for stores that keep it inside their own records
// (session archives): a shape is {"pane"} for a leaf and {"axis", "ratio", "first", "second"}
// for a split; pane and layout specs are records under their field names, colours and open
// targets as raw text, absent optional fields left out. Reading checks every ratio; a missing
// key or a value of the wrong type fails with the JSON reader's own error.
#pragma once

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "OmbryLibrary/layout/LayoutShape.h"
#include "OmbryLibrary/layout/LayoutSpec.h"
#include "OmbryLibrary/layout/PaneSpec.h"
#include "common/CaseFailure.h"

namespace OmbryLibrary {

enum class LayoutCodingFailureCase { dataCorrupted };

// A stored value that is of the right type but not allowed; the payload is the key.
class LayoutCodingFailure final
    : public OmbryCommon::CaseFailure<LayoutCodingFailureCase, std::string> {
  public:
    static constexpr const char* ratioDescription = "ratio must be between 0 and 1";
    LayoutCodingFailure(std::string key, std::string description)
        : CaseFailure(LayoutCodingFailureCase::dataCorrupted, std::move(key)),
          description_(std::move(description)) {}
    const char* what() const noexcept override { return description_.c_str(); }

  private:
    std::string description_;
};

void to_json(nlohmann::json& out, const PaneSpec& pane);
void from_json(const nlohmann::json& in, PaneSpec& pane);

}  // namespace OmbryLibrary

template <typename Leaf>
struct nlohmann::adl_serializer<OmbryLibrary::LayoutShape<Leaf>> {
    using Shape = OmbryLibrary::LayoutShape<Leaf>;
    static void to_json(nlohmann::json& out, const Shape& shape) {
        out = nlohmann::json::object();
        if (shape.isLeaf()) {
            out["pane"] = shape.value();
            return;
        }
        out["axis"] = std::string(OmbryLibrary::layoutAxisRawValue(shape.axis()));
        out["ratio"] = shape.ratio();
        out["first"] = shape.first();
        out["second"] = shape.second();
    }
    static Shape from_json(const nlohmann::json& in) {
        if (auto pane = in.find("pane"); pane != in.end() && !pane->is_null())
            return Shape::leaf(pane->template get<Leaf>());
        const double ratio = in.at("ratio").template get<double>();
        if (!(ratio > 0 && ratio < 1))  // also refuses not-a-number
            throw OmbryLibrary::LayoutCodingFailure(
                "ratio", OmbryLibrary::LayoutCodingFailure::ratioDescription);
        const auto axisText = in.at("axis").template get<std::string>();
        const auto axis = OmbryLibrary::layoutAxisFromRawValue(axisText);
        if (!axis) throw OmbryLibrary::LayoutCodingFailure("axis", "unknown axis " + axisText);
        auto first = in.at("first").template get<Shape>();
        auto second = in.at("second").template get<Shape>();
        return Shape::split(*axis, ratio, std::move(first), std::move(second));
    }
};

template <>
struct nlohmann::adl_serializer<OmbryLibrary::LayoutSpec> {
    static void to_json(nlohmann::json& out, const OmbryLibrary::LayoutSpec& spec);
    static OmbryLibrary::LayoutSpec from_json(const nlohmann::json& in);
};
