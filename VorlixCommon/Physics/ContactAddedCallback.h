#pragma once
// The narrow phase's hook for new contact points of objects flagged for custom material
// callbacks: bodies of one joint group touch without friction or restitution, and contacts with
// triangle meshes get the internal-edge correction with their normal turned so the other object
// is pushed up, never down through the mesh; the ground's cells push along their faces' normals.
// Stateless; called concurrently by the parallel
// narrow phase.
#include <btBulletDynamicsCommon.h>

bool contactAddedCallback(btManifoldPoint& cp, const btCollisionObjectWrapper* colObj0Wrap, int partId0, int index0,
                          const btCollisionObjectWrapper* colObj1Wrap, int partId1, int index1);
