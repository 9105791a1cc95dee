#pragma once
// Care history steps: "Betegéletút" (warning, reason, doctor, ticket, countdown on the main
// window's timer_eletut) and "Eredmény" (bounded polling for the result, shown in the result window).

#include "app/guiactions.h"
#include "insurance/carehistory.h"

namespace zk {

namespace insurance {

void eletutStart(QWidget* parent, const gui::CaseContext& ctx); // "Betegéletút"
bool eletutCountdownTick();                                     // one second of the countdown
void eletutFetch(QWidget* parent, const gui::CaseContext& ctx); // "Eredmény"
bool eletutTicketHeld();                                        // a ticket waits for its result
void eletutReset();                                             // forget the ticket (tests)

} // namespace insurance

void registerCareHistoryWindows();

} // namespace zk
