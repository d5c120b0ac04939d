#pragma once
// The lesson catalogue. Its definitions are generated at build time from the YAML files beside
// this header (one .cpp per file, scripts/gen_learning_data.py); the lists are assembled on first
// use and then only read.
#include "domain/models/learning_content.h"

namespace learning {

using ConceptList = QList<const LearningConcept *>;

// The six levels, index 0 to 5.
const QList<LearningLevel> &learningLevels();

// The concept lists the levels are assembled from; each is built on its first use.
const ConceptList &gitConcepts();
const ConceptList &extraLevel1Concepts();
const ConceptList &extraLevel2Concepts();
const ConceptList &extraLevel3Concepts();
const ConceptList &extraLevel4Concepts();
const ConceptList &extraLevel5SpecConcepts();
const ConceptList &extraLevel5Concepts();
const ConceptList &extraLevel6Concepts();
const ConceptList &extraLevel7Concepts();
const ConceptList &extraLevel8Concepts();

} // namespace learning
