#pragma once

#include <cstdint>
#include <functional>

struct video_data;

// The programme's frames as the encoders get them (in the output format and size), handed to a
// function on libobs's video thread while the tap is open. An open tap keeps libobs producing
// frames even when nothing is on air, so it is opened only while they are wanted. libobs refuses
// a new video format while a tap is open: ResetVideo closes every open tap for the change (a
// PausedFrameTaps) and opens them again after it.
class ProgrammeFrameTap {
public:
    using Receiver = std::function<void(const video_data &frame)>;

    explicit ProgrammeFrameTap(Receiver receiver);
    ~ProgrammeFrameTap();
    ProgrammeFrameTap(const ProgrammeFrameTap &) = delete;
    ProgrammeFrameTap &operator=(const ProgrammeFrameTap &) = delete;

    // Safe to call again; Close returns once no frame is being handed over.
    void Open();
    void Close();
    bool IsOpen() const { return wanted; }

private:
    friend class PausedFrameTaps;
    static void Deliver(void *data, video_data *frame);
    void Connect();
    void Disconnect();

    Receiver receiver;
    bool wanted = false;
    bool connected = false;
};

// Closes every open tap for its lifetime (GUI thread): libobs changes its video format only then.
class PausedFrameTaps {
public:
    PausedFrameTaps();
    ~PausedFrameTaps();
    PausedFrameTaps(const PausedFrameTaps &) = delete;
    PausedFrameTaps &operator=(const PausedFrameTaps &) = delete;
};
