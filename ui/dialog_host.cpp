/*
 * Holds the current dialog host in an atomic pointer, with a static host standing in while that is
 * null.
 */
#include "ui/dialog_host.h"

#include <atomic>

#include "ui/dialog.h"

namespace velmora::ui {
namespace {

class NoWindowHost final : public DialogHost {
 public:
  int RunModal(Dialog& dialog, Dialog*) override {
    dialog.Init();
    dialog.End(kResultCancel);
    return dialog.Result();
  }
};

NoWindowHost noWindowHost;
std::atomic<DialogHost*> installedHost{nullptr};

}  // namespace

DialogHost& Host() {
  DialogHost* host = installedHost.load(std::memory_order_acquire);
  return host != nullptr ? *host : noWindowHost;
}

void SetHost(DialogHost* host) {
  // Pairs with the acquire load in Host(), so a thread seeing the pointer also sees the host's
  // construction; ownership stays with the caller.
  installedHost.store(host, std::memory_order_release);
}

}  // namespace velmora::ui
