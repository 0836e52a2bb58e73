#include "app/features/staff/data/staff_session.h"

namespace brivel {

StaffSession& StaffSession::instance() {
  static StaffSession session;
  return session;
}

void StaffSession::reset() {
  workplaces_.clear();
  error_.clear();
  loading_ = false;
  ++generation_;
  Q_EMIT changed();
}

}  // namespace brivel
