// The reader's end of the serial configuration link as a plain state machine:
// bytes from the line in, bytes to send and event lines out. simSerial.cpp
// moves the bytes between it and a serial device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "simReader.h"

// The version text a simulated reader of a kind reports.
std::string simVersionText(int kind);

// The settings a fresh simulated reader of a kind holds: 93 or 157 bytes.
std::vector<uint8_t> simInitialRecord(int kind);

// The fields of a record of a kind as one event line ("connectMode=1
// deviceName="dev001" ..."); texts quoted, bytes outside printable ASCII as \xNN.
std::string simDescribeRecord(int kind, const uint8_t* record, size_t size);

class SimSerialReader {
  public:
    // kind 1..3; version is the frame version byte it answers with (0 plays a
    // reader too old for the tool); a silent reader never answers.
    SimSerialReader(int kind, uint8_t version, bool silent, SimLog log);

    // Takes received bytes; frames to send are appended to out.
    void onBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

    // A reader that acknowledges a write and keeps what it held: the read
    // back after a write shows the old settings.
    void keepSettings(bool on) { keepSettings_ = on; }

    const std::vector<uint8_t>& record() const { return record_; }
    int setsTaken() const { return setsTaken_; }

  private:
    void onFrame(const uint8_t* frame, size_t size, std::vector<uint8_t>& out);
    void reply(uint8_t type, const std::vector<uint8_t>& payload, std::vector<uint8_t>& out);

    int kind_;
    uint8_t version_;
    bool silent_;
    SimLog log_;
    std::vector<uint8_t> record_;
    std::vector<uint8_t> rx_;
    int setsTaken_ = 0;
    bool keepSettings_ = false;
};
