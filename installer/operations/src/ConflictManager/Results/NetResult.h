// The net outcome of one record, shared by the results (the plan) and the install report (what
// the commit did): how many files and folders the path holds at the end less at the start, and
// what the last change that made something made there.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Installer/Operations/ConflictManager.h"

namespace Corvanta::Installer {

struct NetResult {
  int32_t files = 0;
  int32_t folders = 0;
  // The type of the object the install left at the path; None when it made nothing that stays.
  ConflictManager::ObjectType target = ConflictManager::ObjectType::None;
};

// The six containers of ConflictManager::CollectResults; one container may stand in two places.
struct ResultContainers {
  ConflictManager::PathRuleMap& installedFiles;
  ConflictManager::PathRuleMap& replacedFiles;
  ConflictManager::PathSet& deletedFiles;
  ConflictManager::PathRuleMap& installedFolders;
  ConflictManager::PathRuleMap& replacedFolders;
  ConflictManager::PathSet& deletedFolders;
};

// States whose pass removes the object that was there before it (to delete it or to put another
// in its place).
bool DeletesOldObject(ConflictManager::ObjectState state);

// Writes a line to standard error for each count outside -1..1, then files the key where its
// counts put it, with the rule for the maps. A key already in a container keeps its value there.
void FileNetResult(const std::string& key, const NetResult& net, const UninstallInfo* rule,
                   const ResultContainers& containers);

}  // namespace Corvanta::Installer
