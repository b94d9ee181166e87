#include "netAnswers.h"

#include <atomic>

namespace {

class NoObserver final : public NetAnswerObserver {
  public:
    void answered(const NetAnswer&) override {}
};

NoObserver noObserver;
// Installed on the user-interface thread, read on the receive thread.
std::atomic<NetAnswerObserver*> installed{&noObserver};

}  // namespace

void netAnswerObserverInstall(NetAnswerObserver* observer) {
    installed = observer ? observer : &noObserver;
}

void netAnswerTell(const NetAnswer& a) {
    if (a.kind != NetAnswerKind::None) installed.load()->answered(a);
}
