/*
 * Backs the form that edits one entity: it loads the draft with its option lists, refreshes the
 * cities when another state is picked, uploads a picture and saves. Each operation holds its own
 * reference to the repository and checks after its wait that the view model still exists. Failures
 * end up in the shared error text, except those of loadCities(), and changed() tells the page to
 * read the state again.
 */
#include "app/features/companion/presentation/view_models/companion_editor_view_model.h"

#include <QPointer>

#include <exception>
#include <utility>

#include "app/core/network/api_failure.h"
#include "app/features/companion/data/companion_repository.h"

namespace brivel {

CompanionEditorViewModel::CompanionEditorViewModel(std::shared_ptr<CompanionRepository> repository, CompanionModule module, int id, QObject* parent)
    : QObject(parent), repository_(std::move(repository)), module_(module), id_(id) {}

CompanionEditorViewModel::~CompanionEditorViewModel() = default;

QCoro::Task<void> CompanionEditorViewModel::load() {
  if (loading_) co_return;
  QPointer<CompanionEditorViewModel> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  const CompanionModule module = module_;
  const int id = id_;
  loading_ = true;
  error_.reset();
  Q_EMIT changed();
  std::optional<CompanionEntityDraft> draft;
  std::optional<CompanionEditorLookups> lookups;
  std::exception_ptr failure;
  try {
    draft = co_await repository->loadDraft(module, id);
    // The lookups depend on the draft's state, so the two requests run one after the other. A
    // state below 1 means none is set and is passed as nullopt.
    const std::optional<int> state = draft->stateId >= 1 ? std::optional<int>(draft->stateId) : std::nullopt;
    lookups = co_await repository->loadEditorLookups(module, state);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    error_ = errorText(failure);
  } else {
    // Draft and lookups are stored together, only after both requests succeeded; if the second
    // fails, the earlier draft and lists stay as they were.
    draft_ = std::move(draft);
    lookups_ = std::move(*lookups);
    // Records which state the loaded cities belong to, the value loadCities() compares its answers
    // with.
    citiesState_ = draft_->stateId;
  }
  loading_ = false;
  Q_EMIT changed();
}

QCoro::Task<void> CompanionEditorViewModel::loadCities(int stateId) {
  QPointer<CompanionEditorViewModel> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  // Set before the request so that a later call can overtake this one: if state 3 is asked for and
  // then 5, the answer for 3 finds 5 here and is dropped.
  citiesState_ = stateId;
  lookups_.cities.clear();
  Q_EMIT changed();
  if (stateId < 1) co_return;
  std::optional<QList<CompanionLookupOption>> cities;
  try {
    cities = co_await repository->loadCities(stateId);
  } catch (...) {
  }
  // An answer for a state no longer chosen, or a failure, leaves the list empty.
  if (!self || !cities || citiesState_ != stateId) co_return;
  lookups_.cities = std::move(*cities);
  Q_EMIT changed();
}

QCoro::Task<std::optional<int>> CompanionEditorViewModel::uploadPicture(QByteArray bytes, QString fileName) {
  QPointer<CompanionEditorViewModel> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  error_.reset();
  Q_EMIT changed();
  std::optional<int> id;
  std::exception_ptr failure;
  try {
    id = co_await repository->uploadCompanionImage(std::move(bytes), std::move(fileName));
  } catch (...) {
    failure = std::current_exception();
  }
  // The upload is already done, so the caller still gets the picture's id even though there is no
  // state left to update.
  if (!self) co_return id;
  if (failure) {
    error_ = errorText(failure);
    Q_EMIT changed();
  }
  co_return id;
}

QCoro::Task<bool> CompanionEditorViewModel::save(CompanionEntityDraft draft) {
  if (saving_) co_return false;
  QPointer<CompanionEditorViewModel> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  saving_ = true;
  error_.reset();
  Q_EMIT changed();
  std::exception_ptr failure;
  try {
    co_await repository->saveDraft(std::move(draft));
  } catch (...) {
    failure = std::current_exception();
  }
  // With the view model gone, the result still tells whether the save went through.
  if (!self) co_return !failure;
  if (failure) error_ = errorText(failure);
  saving_ = false;
  Q_EMIT changed();
  co_return !failure;
}

}  // namespace brivel
