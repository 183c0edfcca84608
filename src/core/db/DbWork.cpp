#include "core/db/DbWork.h"

// Installed by a static initializer of the implementation, perhaps before
// this file's own globals are made: constructed on first use.
TDbWork::THooks& TDbWork::hooks()
{
    static THooks installed;
    return installed;
}

bool TDbWork::InstallHooks(const THooks& given)
{
    hooks() = given;
    return true;
}

TDbWork* TDbWork::Current() { return hooks().current ? hooks().current() : nullptr; }

bool TDbWork::InsideStatement() { return hooks().insideStatement && hooks().insideStatement(); }

std::unique_ptr<TDbWork> TDbWork::Begin(const QString& caption, const QString& stage)
{
    return hooks().begin ? hooks().begin(caption, stage) : nullptr;
}

TDbWork::TInterrupt::TInterrupt(TDbWork* work, std::function<void()> stop) : work_(work)
{
    if (work_)
        slot_ = work_->addInterrupt(std::move(stop));
}

TDbWork::TInterrupt::~TInterrupt()
{
    if (work_)
        work_->dropInterrupt(slot_);
}
