/*
 * Two flags, one for streaming and one for recording, flip inside the start and stop calls, and
 * the query methods read them back, so a change shows as soon as the call returns. Those calls and
 * several setters also append to one shared list, which keeps their order across both kinds of
 * output. Methods with an empty body or a fixed answer leave no entry there. Nothing locks, so use
 * it from one thread.
 */
#pragma once

#include "broadcast/BroadcastOutputs.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

// Outputs that log what they are asked and pretend to run: the live session's and the studio's
// tests drive their state machines against it, with no libobs.
class FakeOutputs final : public BroadcastOutputs {
public:
    // Arguments become part of the text: ApplyEncoderSettings(2500) adds "bitrate 2500".
    std::vector<std::string> calls;
    QString refusal; // StartStreaming fails with it when set

    void ApplyEncoderSettings(uint32_t videoBitrateKbps) override
    {
        calls.push_back("bitrate " + std::to_string(videoBitrateKbps));
    }
    void SetDynamicBitrate(bool) override {}
    void SetVideoEncoderChoice(VideoEncoderChoice) override {}
    bool ApplyPushAddress(const std::string &pushUrl) override
    {
        calls.push_back("push " + pushUrl);
        return true;
    }
    // The entry is logged even for a refused start. The error is written on success too, as an
    // empty string, so the pointer must not be null.
    bool StartStreaming(QString *error) override
    {
        calls.emplace_back("start streaming");
        *error = refusal;
        streaming = refusal.isEmpty();
        return streaming;
    }
    void StopStreaming() override
    {
        calls.emplace_back("stop streaming");
        streaming = false;
    }
    std::optional<StreamFigures> StreamingFigures() const override
    {
        // While streaming, the figures are a value-initialized StreamFigures, not measurements.
        return streaming ? std::optional<StreamFigures>(StreamFigures{}) : std::nullopt;
    }
    // Succeeds even when already recording, and leaves the path unlogged and the error untouched.
    bool StartRecording(const std::string &, QString *) override
    {
        calls.emplace_back("start recording");
        recording = true;
        return true;
    }
    void StopRecording() override
    {
        calls.emplace_back("stop recording");
        recording = false;
    }
    bool Recording() const override { return recording; }
    void SetSecondShape(const SecondShape &shape) override
    {
        // The mark is logged only when a mix is set; a null mix gives "second shape none".
        calls.push_back("second shape " + (shape.mix != nullptr ? shape.mark : std::string("none")));
    }
    bool RecordingSecondShape() const override { return false; }
    bool SavingRecording() const override { return false; }
    // Answers at once, whatever the timeout, so callers never block here.
    bool WaitUntilStreamsRetired(int) override { return true; }
    bool WaitUntilRecordingsRetired(int) override { return true; }
    void AbandonRecordings() override {}
    void SetDestructionWait(int) override {}
    void SetHighlightSeconds(int seconds) override { calls.push_back("highlight " + std::to_string(seconds)); }
    bool HighlightBufferRunning() const override { return false; }
    HighlightSave SaveHighlight(const std::string &) override { return HighlightSave::NotRunning; }

private:
    bool streaming = false;
    bool recording = false;
};
