// "/operator/consultations": the consultation queue of the operator's centre, only the sessions
// the back end lets this user enter, kept on screen while it loads or is empty.
#pragma once

#include <QWidget>

#include "app/features/consultation/presentation/widgets/consultation_sessions_list.h"

namespace brivel {

class OperatorConsultationsPage : public QWidget {
  Q_OBJECT
 public:
  explicit OperatorConsultationsPage(ConsultationSessionsListDeps deps = {}, QWidget* parent = nullptr);

  ConsultationSessionsList* sessions() const { return sessions_; }

 private:
  ConsultationSessionsList* sessions_;
};

}  // namespace brivel
