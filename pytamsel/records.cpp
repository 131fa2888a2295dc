// The record classes: attributes, constructors and display strings. Reading an
// attribute that holds a record or an enumeration, or a list or map of
// records, gives objects that stand for the values inside the parent and keep
// it alive; lists and dicts themselves are new.

#include "bindings.h"
#include "containers.h"

#include "TamselRecords.h"
#include "TamselSession.h"

#include <pybind11/stl.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace PyTamsel {

namespace {

using namespace Tamsel;

// Python's spelling of a bool for display strings; streaming a bool directly would print 1 or 0.
const char* FlagText(bool Flag) {
    return Flag ? "True" : "False";
}

// A fold expression streams every piece left to right into one string. For example, Text("<Size2D
// of ", 3, ",", 4, ">") gives "<Size2D of 3,4>".
template <typename... Pieces> std::string Text(const Pieces&... pieces) {
    std::ostringstream out;
    (out << ... << pieces);
    return out.str();
}

// GiB rounded toward zero, as integer division does.
int64_t GiB(int64_t Bytes) {
    // 1 << 30 is 1073741824 bytes. A drive with 3221225471 free bytes, one byte short of 3 GiB,
    // shows as 2.
    return Bytes / (int64_t{1} << 30);
}

// A list or map attribute whose elements Python objects may refer to.
template <typename Record, typename Container, typename... Options>
void ContainerAttribute(py::class_<Record, Options...>& cls, const char* name, Container Record::*field) {
    // Unlike def_readwrite, the setter goes through ReplaceContainer, so elements that Python
    // objects still refer to outlive the replacement. The getter's reference_internal makes each
    // record element read out of the new list or dict refer into the parent and keep it alive.
    // Each read still builds a fresh list or dict.
    cls.def_property(
        name, [field](const Record& record) -> const Container& { return record.*field; },
        [field](Record& record, Container value) { ReplaceContainer(record.*field, std::move(value)); },
        py::return_value_policy::reference_internal);
}

// Every record is a Python subclass of Object, so init_object must run before any Record_ call.
template <typename Record> using RecordClass = py::class_<Record, Object>;

// Binds a record with only its default constructor and returns the class object, so callers chain
// attribute definitions onto it.
template <typename Record> RecordClass<Record> Record_(py::module_& m, const char* name) {
    RecordClass<Record> cls(m, name);
    cls.def(py::init<>());
    // Returned by value; py::class_ is a handle, so chained definitions still land on the
    // registered class.
    return cls;
}

} // namespace

// The common base of the records, instantiable from Python by itself.
void init_object(py::module_& m) {
    py::class_<Object>(m, "Object").def(py::init<>());
}

// Classes are bound in dependency order: a class must be registered before another class names it
// as a base.
void init_records(py::module_& m) {
    // AdapterID is readable and writable but left out of the display string.
    Record_<NetworkInfo>(m, "NetworkInfo")
        .def_readwrite("IP", &NetworkInfo::IP)
        .def_readwrite("Subnet", &NetworkInfo::Subnet)
        .def_readwrite("AdapterID", &NetworkInfo::AdapterID)
        .def_readwrite("CableConnected", &NetworkInfo::CableConnected)
        .def("__repr__", [](const NetworkInfo& n) {
            // Shows something like "<NetworkInfo, CableConnected: True, IP: …, Subnet: …>", with
            // the flag spelled through FlagText.
            return Text("<NetworkInfo, CableConnected: ", FlagText(n.CableConnected), ", IP: ", n.IP,
                        ", Subnet: ", n.Subnet, ">");
        });

    // Used and IsExternal can be set from Python but do not appear in the display string.
    Record_<Drive>(m, "Drive")
        .def_readwrite("Mountpoint", &Drive::Mountpoint)
        .def_readwrite("Total", &Drive::Total)
        .def_readwrite("Used", &Drive::Used)
        .def_readwrite("Free", &Drive::Free)
        .def_readwrite("IsExternal", &Drive::IsExternal)
        .def("__repr__", [](const Drive& d) {
            // With Free 5368709120 and Total 10737418240 this gives "<Drive /mnt, 5/10 GiB free>"
            // for a mountpoint of /mnt; both sizes are rounded down by GiB.
            return Text("<Drive ", d.Mountpoint, ", ", GiB(d.Free), "/", GiB(d.Total), " GiB free>");
        });

    // AudioConfig is not offered.
    Record_<KonaHardwareState>(m, "KonaHardwareState")
        .def_readwrite("Resolutions", &KonaHardwareState::Resolutions)
        .def_readwrite("RefreshRate", &KonaHardwareState::RefreshRate)
        .def_readwrite("HDRMode", &KonaHardwareState::HDRMode)
        .def_readwrite("EOTFSetting", &KonaHardwareState::EOTFSetting)
        .def_readwrite("ConstLumin", &KonaHardwareState::ConstLumin)
        .def("__repr__", [](const KonaHardwareState& k) {
            // at() throws for a value without display text (IndexError in Python).
            std::string text = "<KonaHardwareState of [";
            // Each resolution text is followed by a comma, the last one too; an empty list gives
            // "[]".
            for (ResolutionMode mode : k.Resolutions) {
                // Looks up the display text of each mode in the library's ResolutionMap.
                text += ResolutionMap.at(mode) + ",";
            }
            // The refresh rate's text follows the "@" after the bracketed list.
            return text + "]@" + RefreshMap.at(k.RefreshRate) + ">";
        });

    // APIVersion, CurrentRole and Type are attributes only; the display string uses the other
    // fields.
    Record_<LANTamsel>(m, "LANTamsel")
        .def_readwrite("APIVersion", &LANTamsel::APIVersion)
        .def_readwrite("CommunicatorVersion", &LANTamsel::CommunicatorVersion)
        .def_readwrite("GUID", &LANTamsel::GUID)
        .def_readwrite("Nickname", &LANTamsel::Nickname)
        .def_readwrite("IP", &LANTamsel::IP)
        .def_readwrite("CurrentRole", &LANTamsel::CurrentRole)
        .def_readwrite("Type", &LANTamsel::Type)
        .def("__repr__", [](const LANTamsel& t) {
            // The nickname is shown only when it differs from the GUID; when the two are equal the
            // nick part is an empty string and the text reads "with GUID g at IP …".
            const std::string nick = t.Nickname != t.GUID ? Text(" and nick \"", t.Nickname, "\"") : "";
            // The running version printed is CommunicatorVersion, not APIVersion.
            return Text("<LANTamsel with GUID ", t.GUID, nick, " at IP ", t.IP, " running version ",
                        t.CommunicatorVersion, ">");
        });

    // TabID is printed between quotes, Index as a plain number.
    Record_<TabOrdering>(m, "TabOrdering")
        .def_readwrite("TabID", &TabOrdering::TabID)
        .def_readwrite("Index", &TabOrdering::Index)
        .def("__repr__", [](const TabOrdering& t) {
            // The quoted TabID lets an empty or space-padded ID stay visible in the display
            // string.
            return Text("<TabOrdering for tab ID \"", t.TabID, "\" with index ", t.Index, ">");
        });

    // The display string shows only FullPath; Filename, FileSize and IsDirectory are attributes
    // only.
    Record_<ExternalAsset>(m, "ExternalAsset")
        .def_readwrite("Filename", &ExternalAsset::Filename)
        .def_readwrite("FullPath", &ExternalAsset::FullPath)
        .def_readwrite("FileSize", &ExternalAsset::FileSize)
        .def_readwrite("IsDirectory", &ExternalAsset::IsDirectory)
        .def("__repr__", [](const ExternalAsset& a) { return Text("<ExternalAsset at path ", a.FullPath, ">"); });

    // Quotes the name and prints TimeMS as a bare number.
    Record_<PresetMark>(m, "PresetMark")
        .def_readwrite("ID", &PresetMark::ID)
        .def_readwrite("TimeMS", &PresetMark::TimeMS)
        .def_readwrite("Name", &PresetMark::Name)
        .def("__repr__",
             [](const PresetMark& p) { return Text("<PresetMark \"", p.Name, "\", time ", p.TimeMS, ">"); });

    // Reserved is not offered.
    auto preset = Record_<Preset>(m, "Preset");
    // Plain attributes are copied in and out of the record; the list and map attributes in between
    // are handled by ContainerAttribute.
    preset.def_readwrite("Name", &Preset::Name)
        .def_readwrite("Notes", &Preset::Notes)
        .def_readwrite("Color", &Preset::Color);
    // Canvases, Gotos, Countdowns and TabDisplayOrder hold elements that Python objects may point
    // into, so replacing them must not free those elements.
    ContainerAttribute(preset, "Canvases", &Preset::Canvases);
    ContainerAttribute(preset, "Gotos", &Preset::Gotos);
    ContainerAttribute(preset, "Countdowns", &Preset::Countdowns);
    // Volume is a plain attribute, placed between the container attributes.
    preset.def_readwrite("Volume", &Preset::Volume);
    // TabDisplayOrder is the container of TabOrdering records bound above.
    ContainerAttribute(preset, "TabDisplayOrder", &Preset::TabDisplayOrder);
    // The remaining fields are plain attributes, and the display string shows only Name and PK.
    preset.def_readwrite("SinkOptions", &Preset::SinkOptions)
        .def_readwrite("PK", &Preset::PK)
        .def_readwrite("Loop", &Preset::Loop)
        .def_readwrite("Link", &Preset::Link)
        .def_readwrite("DissolveInMS", &Preset::DissolveInMS)
        .def_readwrite("DissolveOutMS", &Preset::DissolveOutMS)
        .def_readwrite("FadeInMS", &Preset::FadeInMS)
        .def_readwrite("FadeOutMS", &Preset::FadeOutMS)
        .def_readwrite("InPosition", &Preset::InPosition)
        .def_readwrite("OutPosition", &Preset::OutPosition)
        .def_readwrite("FreezeAtEnd", &Preset::FreezeAtEnd)
        .def("__repr__", [](const Preset& p) { return Text("<Preset \"", p.Name, "\", PK ", p.PK, ">"); });

    // VUData is an attribute only; the display string gives PK and Time.
    Record_<TimeCode>(m, "TimeCode")
        .def_readwrite("PK", &TimeCode::PK)
        .def_readwrite("Time", &TimeCode::Time)
        .def_readwrite("VUData", &TimeCode::VUData)
        .def("__repr__", [](const TimeCode& t) { return Text("<TimeCode for PK ", t.PK, " with time ", t.Time, ">"); });

    // HorzValue and VertValue are printed in both lock states.
    Record_<GenlockSettings>(m, "GenlockSettings")
        .def_readwrite("FormatString", &GenlockSettings::FormatString)
        .def_readwrite("HorzValue", &GenlockSettings::HorzValue)
        .def_readwrite("VertValue", &GenlockSettings::VertValue)
        .def_readwrite("Genlocked", &GenlockSettings::Genlocked)
        .def("__repr__", [](const GenlockSettings& g) {
            // FormatString appears only when Genlocked is set; otherwise the text is just
            // "Freerun".
            const std::string lock = g.Genlocked ? "Genlocked at " + g.FormatString : "Freerun";
            // Horz and Vert values follow the lock text in both cases.
            return Text("<GenlockSettings, ", lock, ", Horz ", g.HorzValue, ", Vert ", g.VertValue, ">");
        });

    // Every flag in the display string goes through FlagText.
    Record_<PresetState>(m, "PresetState")
        .def_readwrite("PK", &PresetState::PK)
        .def_readwrite("TRT", &PresetState::TRT)
        .def_readwrite("CurrentLoop", &PresetState::CurrentLoop)
        .def_readwrite("IsPlaying", &PresetState::IsPlaying)
        .def_readwrite("IsPaused", &PresetState::IsPaused)
        .def_readwrite("IsSelected", &PresetState::IsSelected)
        .def("__repr__", [](const PresetState& s) {
            // Prints PK, the three flags, CurrentLoop and TRT, in that order.
            return Text("<PresetState for PK ", s.PK, ", IsPlaying: ", FlagText(s.IsPlaying),
                        ", IsPaused: ", FlagText(s.IsPaused), ", IsSelected: ", FlagText(s.IsSelected),
                        ", CurrentLoop: ", s.CurrentLoop, ", TRT: ", s.TRT, ">");
        });

    // Type and the flags are attributes; UnitID leads the display string.
    Record_<Mirror>(m, "Mirror")
        .def_readwrite("UnitID", &Mirror::UnitID)
        .def_readwrite("IP", &Mirror::IP)
        .def_readwrite("Type", &Mirror::Type)
        .def_readwrite("Busy", &Mirror::Busy)
        .def_readwrite("IsAlive", &Mirror::IsAlive)
        .def("__repr__", [](const Mirror& r) {
            // Busy and IsAlive are spelled True or False through FlagText.
            return Text("<Mirror ", r.UnitID, " at IP ", r.IP, ", Busy: ", FlagText(r.Busy),
                        ", IsAlive: ", FlagText(r.IsAlive), ">");
        });

    // Not derived from Object; it has a default constructor and one taking both coordinates.
    py::class_<Coords2D>(m, "Coords2D")
        .def(py::init<>())
        .def(py::init([](int32_t x, int32_t y) {
            // Brace initialisation fills the members in declaration order with x and then y.
            return Coords2D{x, y};
        }))
        .def_readwrite("X", &Coords2D::X)
        .def_readwrite("Y", &Coords2D::Y)
        .def("__repr__", [](const Coords2D& c) { return Text("<Coords2D of ", c.X, ",", c.Y, ">"); });

    // Like Coords2D, it has a default constructor and one taking both sides.
    py::class_<Size2D>(m, "Size2D")
        .def(py::init<>())
        .def(py::init([](int32_t width, int32_t height) {
            // Brace initialisation fills the members in declaration order with width and then
            // height.
            return Size2D{width, height};
        }))
        .def_readwrite("Width", &Size2D::Width)
        .def_readwrite("Height", &Size2D::Height)
        .def("__repr__", [](const Size2D& s) { return Text("<Size2D of ", s.Width, ",", s.Height, ">"); });

    // Registered with both Python bases, so Width, Height, X and Y come from the Size2D and
    // Coords2D bindings; both must be bound first.
    py::class_<Rect, Size2D, Coords2D>(m, "Rect").def(py::init<>()).def("__repr__", [](const Rect& r) {
        // Prints the inherited sizes first, then the coordinates.
        return Text("<Rect of ", "W:", r.Width, ", H:", r.Height, ", X:", r.X, ", Y:", r.Y, ">");
    });

    // Adds Z and Depth to everything Rect offers.
    py::class_<Cube, Rect>(m, "Cube")
        .def(py::init<>())
        .def_readwrite("Z", &Cube::Z)
        .def_readwrite("Depth", &Cube::Depth)
        .def("__repr__", [](const Cube& c) {
            // The display string gives Depth before Z.
            return Text("<Cube of ", "W:", c.Width, ", H:", c.Height, ", X:", c.X, ", Y:", c.Y, ", D:", c.Depth,
                        ", Z:", c.Z, ">");
        });

    // The display string quotes FullPath only.
    Record_<Asset>(m, "Asset")
        .def_readwrite("FullPath", &Asset::FullPath)
        .def_readwrite("Checksum", &Asset::Checksum)
        .def_readwrite("LastModified", &Asset::LastModified)
        .def_readwrite("TotalSize", &Asset::TotalSize)
        .def_readwrite("CurrentSize", &Asset::CurrentSize)
        .def_readwrite("Status", &Asset::Status)
        .def("__repr__", [](const Asset& a) { return Text("<Asset \"", a.FullPath, "\">"); });

    // Only FilePath appears in the display string.
    Record_<AssetMetadata>(m, "AssetMetadata")
        .def_readwrite("FilePath", &AssetMetadata::FilePath)
        .def_readwrite("VideoFormat", &AssetMetadata::VideoFormat)
        .def_readwrite("AudioFormat", &AssetMetadata::AudioFormat)
        .def_readwrite("ContainerFormat", &AssetMetadata::ContainerFormat)
        .def_readwrite("Resolution", &AssetMetadata::Resolution)
        .def_readwrite("TotalSize", &AssetMetadata::TotalSize)
        .def_readwrite("VBitrate", &AssetMetadata::VBitrate)
        .def_readwrite("ABitrate", &AssetMetadata::ABitrate)
        .def_readwrite("ASampleRate", &AssetMetadata::ASampleRate)
        .def_readwrite("AChannels", &AssetMetadata::AChannels)
        .def_readwrite("FPS", &AssetMetadata::FPS)
        .def_readwrite("Duration", &AssetMetadata::Duration)
        .def("__repr__", [](const AssetMetadata& a) { return Text("<AssetMetadata for \"", a.FilePath, "\">"); });

    // Has no __repr__, so Python's default object display applies.
    Record_<PinnedAsset>(m, "PinnedAsset")
        .def_readwrite("FullPath", &PinnedAsset::FullPath)
        .def_readwrite("PinnedCoords", &PinnedAsset::PinnedCoords)
        .def_readwrite("Hue", &PinnedAsset::Hue)
        .def_readwrite("Saturation", &PinnedAsset::Saturation)
        .def_readwrite("Brightness", &PinnedAsset::Brightness)
        .def_readwrite("Contrast", &PinnedAsset::Contrast);

    // Besides the default constructor from Record_, it can be built from an orientation, with or
    // without custom coordinates.
    Record_<CanvasOrientation>(m, "CanvasOrientation")
        .def(py::init([](CanvasOrientationEnum orientation) {
            // Value-initialised, so CustomCoords starts from its default or zero rather than an
            // unset value when only the orientation is given.
            CanvasOrientation made{};
            made.Orientation = orientation;
            return made;
        }))
        .def(py::init([](CanvasOrientationEnum orientation, const Coords2D& coords) {
            // Value-initialised for the same reason before both fields are set.
            CanvasOrientation made{};
            made.Orientation = orientation;
            made.CustomCoords = coords;
            return made;
        }))
        .def_readwrite("CustomCoords", &CanvasOrientation::CustomCoords)
        .def_readwrite("Orientation", &CanvasOrientation::Orientation);

    // Orientation is bound as a CanvasOrientation attribute, so the class above is registered
    // first.
    Record_<ProjectorCanvasConfig>(m, "ProjectorCanvasConfig")
        .def_readwrite("Orientation", &ProjectorCanvasConfig::Orientation)
        .def_readwrite("Dimensions", &ProjectorCanvasConfig::Dimensions)
        .def_readwrite("NumOutputs", &ProjectorCanvasConfig::NumOutputs);

    // CanvasCfg is a plain attribute; Assets needs ContainerAttribute because Python objects may
    // point into its elements.
    auto canvas = Record_<CanvasInfo>(m, "CanvasInfo");
    canvas.def_readwrite("CanvasCfg", &CanvasInfo::CanvasCfg);
    ContainerAttribute(canvas, "Assets", &CanvasInfo::Assets);
    // SinkTypes and Index are plain attributes.
    canvas.def_readwrite("SinkTypes", &CanvasInfo::SinkTypes).def_readwrite("Index", &CanvasInfo::Index);

    // Once CanvasInfo is known, so that the signatures name it as Python sees it.
    init_preset_operations(preset);
}

} // namespace PyTamsel
