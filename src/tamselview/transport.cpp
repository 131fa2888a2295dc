// Take, pause, end, seek and trim of the selected presets. Those of one
// preset act on the one the panels and the play-head show (GetSelectedPreset).

#include "tamselview.h"

#include "playheadwidget.h"
#include "tamselview/playbackframe.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int32_t SeekStepMS = 50;

// The sinks a taken canvas with assets gets. The view's sink from the system
// creator (Kona, maybe with NDI, and BMD once it answers) is written as it
// is. The BMD bit alone is only what the view added by itself, opened from
// the chooser: it joins the canvas's own sinks instead of taking their place,
// so that the canvas keeps its other outputs.
Tamsel::SinkType SinksForTake(Tamsel::SinkType ViewSink, Tamsel::SinkType CanvasSinks) {
    return ViewSink == Tamsel::TAMSEL_SINK_BMD ? CanvasSinks | Tamsel::TAMSEL_SINK_BMD : ViewSink;
}

} // namespace

void TamselView::SetBaseTRT(Tamsel::Session* Session, int32_t PK) {
    const auto Preset = LookupPreset(Session, PK);
    const auto State = LookupPresetState(Session, PK);
    if (!Preset || !State)
        return;
    if (!State->IsPlaying) {
        // The raw InPosition: with no in trim the head rests at the clip's end.
        PlayHead->SetBaseTimes(State->TRT, Preset->InPosition);
        PlayHead->SetTrim(Preset->InPosition, Preset->OutPosition);
    }
    PlayHead->IsPlaying = State->IsPlaying;
}

void TamselView::OnTakePressed() {
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return;
    for (auto& [PK, P] : GetSelectedPresets(Handle.Session)) {
        if (Sink != 0) {
            for (Tamsel::CanvasInfo& Canvas : P.Canvases) {
                const Tamsel::SinkType Wanted = SinksForTake(Sink, Canvas.SinkTypes);
                if (Canvas.Assets.empty() || Canvas.SinkTypes == Wanted)
                    continue;
                Canvas.SinkTypes = Wanted;
                Handle.Session->UpdatePreset(P);
            }
        }
        Handle.Session->Take(PK);
    }
}

void TamselView::RunOnSelectedPresets(Tamsel::StatusCode (Tamsel::Session::*Command)(int32_t)) {
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return;
    for (const auto& Entry : GetSelectedPresets(Handle.Session))
        (Handle.Session->*Command)(Entry.first);
}

void TamselView::OnPausePressed() {
    RunOnSelectedPresets(&Tamsel::Session::Pause);
}

void TamselView::OnEndPressed() {
    RunOnSelectedPresets(&Tamsel::Session::End);
}

void TamselView::OnEnterKeyPressed() {
    if (PBFrame->HasFocus())
        return; // the operator is typing a time into the now-playing table
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return;
    // Each state is read after the command before it: on the unit, taking one
    // preset may change another.
    for (const auto& Entry : GetSelectedPresets(Handle.Session)) {
        const auto State = LookupPresetState(Handle.Session, Entry.first);
        if (!State)
            continue;
        if (State->IsPlaying)
            Handle.Session->Pause(Entry.first);
        else
            Handle.Session->Take(Entry.first);
    }
}

void TamselView::SeekBeforeOutPoint(int32_t BeforeOutMS) {
    if (TransportPKs().empty())
        return; // nothing to ask the unit
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return;
    const auto Selected = GetSelectedPresets(Handle.Session);
    const auto States = GetPresetStates(Handle.Session).value_or(std::unordered_map<int, Tamsel::PresetState>{});
    for (const auto& [PK, P] : Selected)
        Handle.Session->SeekTo(PK, uint32_t(P.OutPosition + BeforeOutMS));
    const auto Preset = GetSelectedPreset(Handle.Session);
    if (!Preset)
        return;
    const auto State = States.find(Preset->PK);
    if (State != States.end())
        PlayHead->SetBaseTimes(State->second.TRT, Preset->OutPosition + BeforeOutMS);
}

void TamselView::OnGoto30Pressed() {
    SeekBeforeOutPoint(30000);
}

void TamselView::OnGoto10Pressed() {
    SeekBeforeOutPoint(10000);
}

void TamselView::OnScrubMoved(int32_t Value) {
    // The menu's "Seek here" seeks the preset the menu was opened on.
    WithPreset(
        PlayHeadMenuPK != 0 ? PlayHeadMenuPK : ShownPreset.PK,
        [Value](Tamsel::Session& Session, Tamsel::Preset& Preset) { Session.SeekTo(Preset.PK, uint32_t(Value)); });
}

void TamselView::OnDirectSeek(int32_t, int32_t RelTime) {
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return;
    // Below 0 the unsigned target would wrap to the far end of the clip.
    if (const auto Preset = GetSelectedPreset(Handle.Session))
        Handle.Session->SeekTo(Preset->PK, uint32_t(std::max(0, RelTime + Preset->OutPosition)));
}

void TamselView::OnSeekKey(bool Right) {
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return;
    const auto Preset = GetSelectedPreset(Handle.Session);
    if (!Preset)
        return;
    const auto State = LookupPresetState(Handle.Session, Preset->PK);
    if (!State)
        return;
    // Positions count down to the clip end: forward is a smaller number. A step
    // past either end stops there (below 0 the unsigned target would wrap).
    const int32_t AtHead = PlayHead->TRT - PlayHead->HeadPos;
    const int32_t Target = std::clamp(Right ? AtHead - SeekStepMS : AtHead + SeekStepMS, 0, std::max(0, State->TRT));
    PlayHead->SetBaseTimes(State->TRT, Target);
    Handle.Session->SeekTo(Preset->PK, uint32_t(Target));
    if (State->IsPaused) {
        // A paused preset sends no time codes: show the new place at once.
        Tamsel::TimeCode Code{};
        Code.PK = Preset->PK;
        if (Handle.Session->GetTimeCode(Preset->PK, Code) == 0) {
            Code.Time = Target;
            AcceptTimeCodes({{Preset->PK, Code}});
        }
    }
}

namespace {

void ClearTrim(Tamsel::Preset& P) {
    P.InPosition = 0;
    P.OutPosition = 0;
}

} // namespace

void TamselView::ChangeSelectedTrim(const std::function<void(Tamsel::Preset&)>& Change) {
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return;
    const auto Preset = GetSelectedPreset(Handle.Session);
    if (!Preset)
        return;
    Change(*Preset);
    Handle.Session->UpdatePreset(*Preset);
}

// The play-head's menu trims the preset whose clip it was opened on: the
// unit may select another one while the menu runs its own event loop.
void TamselView::ChangeMenuPresetTrim(const std::function<void(Tamsel::Preset&)>& Change) {
    WithPreset(PlayHeadMenuPK, [&](Tamsel::Session& Session, Tamsel::Preset& Preset) {
        Change(Preset);
        Session.UpdatePreset(Preset);
    });
}

void TamselView::OnTrimStartMoved(int32_t Value) {
    ChangeMenuPresetTrim([Value](Tamsel::Preset& P) { P.InPosition = Value; });
}

void TamselView::OnTrimEndMoved(int32_t Value) {
    ChangeMenuPresetTrim([Value](Tamsel::Preset& P) { P.OutPosition = Value; });
}

// The unit time position under the play-head, inside the clip: a Goto on a
// clip shorter than the jump shows the head past the clip's start, and a trim
// point taken from there would lie outside the clip.
int32_t TamselView::HeadPositionInClip() const {
    return std::clamp(PlayHead->TRT - PlayHead->HeadPos, 0, std::max(0, PlayHead->TRT));
}

void TamselView::OnSetInPointClicked() {
    const int32_t AtHead = HeadPositionInClip();
    ChangeSelectedTrim([AtHead](Tamsel::Preset& P) { P.InPosition = AtHead; });
}

void TamselView::OnSetOutPointClicked() {
    const int32_t AtHead = HeadPositionInClip();
    ChangeSelectedTrim([AtHead](Tamsel::Preset& P) { P.OutPosition = AtHead; });
}

void TamselView::OnResetTrimClicked() {
    ChangeSelectedTrim(ClearTrim);
}

void TamselView::OnMenuResetTrim() {
    ChangeMenuPresetTrim(ClearTrim);
}

void TamselView::OnPlayHeadMenuClosed() {
    if (std::exchange(PlayHeadMenuPK, 0) == ShownPreset.PK || ShownPreset.PK == 0)
        return;
    SessionHandle Handle = GetSessionHandle();
    if (!Handle.Session)
        return;
    const auto State = LookupPresetState(Handle.Session, ShownPreset.PK);
    if (!State)
        return;
    Tamsel::TimeCode Code{};
    const bool HasCode = State->IsPlaying && Handle.Session->GetTimeCode(ShownPreset.PK, Code) == 0;
    ShowClipOnPlayHead(ShownPreset, *State, HasCode ? &Code : nullptr);
    PlayHead->SetTrim(ShownPreset.InPosition, ShownPreset.OutPosition);
}
