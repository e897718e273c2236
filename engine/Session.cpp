#include "engine/Session.h"

Session::Session(EngineHost* host) : host_(host ? host : &nullHost_) {
    sqlLog.setDisplay(host_);
    // The session's loops yield through whichever host it reports to at that moment.
    yield.setStep([this] { host_->yieldToUi(); });
}

void Session::setHost(EngineHost* host) {
    host_ = host ? host : &nullHost_;
    sqlLog.setDisplay(host_);
}
