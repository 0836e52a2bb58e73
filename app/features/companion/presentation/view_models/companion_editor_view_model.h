// The entity editor's state: the draft and the option lists it needs, the picture upload and the
// save. The city list always belongs to the state chosen last: it is emptied when the state
// changes and filled only by that state's answer.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "app/features/companion/domain/companion_entity_draft.h"

namespace brivel {

class CompanionRepository;

class CompanionEditorViewModel : public QObject {
  Q_OBJECT
 public:
  CompanionEditorViewModel(std::shared_ptr<CompanionRepository> repository, CompanionModule module, int id, QObject* parent = nullptr);
  ~CompanionEditorViewModel() override;

  CompanionModule module() const { return module_; }
  int id() const { return id_; }
  const std::optional<CompanionEntityDraft>& draft() const { return draft_; }
  const CompanionEditorLookups& lookups() const { return lookups_; }
  bool isLoading() const { return loading_; }
  bool isSaving() const { return saving_; }
  const std::optional<QString>& error() const { return error_; }
  const std::shared_ptr<CompanionRepository>& repository() const { return repository_; }

  QCoro::Task<void> load();
  // Empties the cities at once; none when the state is unset (below 1).
  QCoro::Task<void> loadCities(int stateId);
  QCoro::Task<std::optional<int>> uploadPicture(QByteArray bytes, QString fileName);
  // False at once while a save runs.
  QCoro::Task<bool> save(CompanionEntityDraft draft);

 Q_SIGNALS:
  void changed();

 private:
  std::shared_ptr<CompanionRepository> repository_;
  CompanionModule module_;
  int id_;
  std::optional<CompanionEntityDraft> draft_;
  CompanionEditorLookups lookups_;
  bool loading_ = false;
  bool saving_ = false;
  std::optional<QString> error_;
  int citiesState_ = 0;
};

}  // namespace brivel
