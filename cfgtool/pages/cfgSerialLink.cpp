#include "cfgPageControls.h"
#include "cfgReplyWait.h"
#include "cfgSend.h"
#include "serial.h"
#include "serialPorts.h"

namespace {

class SerialLink : public CfgPageLink {
  public:
    std::vector<std::string> listPorts() override { return serialPortNames(); }
    bool open(const char* path) override { return serialOpen(path); }
    void close() override { serialClose(); }
    void sendRequest() override { cfgSendRequest(); }
    void sendFrame(const uint8_t* payload, int length) override { cfgSendFrame(payload, length); }
    void tick() override { cfgReplyTick(); }
};

}  // namespace

CfgPageLink& cfgSerialLink() {
    static SerialLink link;
    return link;
}
