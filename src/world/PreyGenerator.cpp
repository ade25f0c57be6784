#include "world/PreyGenerator.h"

void PreyGenerator::DescribeFields(engine::FieldBinder<PreyGenerator>& b) {
    b("spawnDistance", &PreyGenerator::spawnDistance);
}
