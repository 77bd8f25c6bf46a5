#pragma once
// Makes the Bullet objects of a proxy from a small description: the rigid body of the dynamics
// world and the two query objects, each carrying the proxy as its user pointer and each counted
// in the allocation counters. Everything outside the physics describes; only this builds.
#include <btBulletDynamicsCommon.h>

#include "VorlixCommon/Physics/PhysicsProxy.h"

struct PhysicsObjectDescription {
    // The rigid body's shape. The query objects use queryShape, or this one when it is null.
    btCollisionShape* shape = nullptr;
    btCollisionShape* queryShape = nullptr;
    btScalar mass = 0;
    btVector3 inertia{0, 0, 0};
    // Of the rigid body and both query objects.
    btTransform startTransform = btTransform::getIdentity();
    btScalar friction = btScalar(0.5);
    btScalar restitution = 0;
    // The library's defaults unless a body asks for more.
    struct Damping {
        btScalar linear = 0;
        btScalar angular = 0;
        btScalar angularSleepingThreshold = btScalar(1.0);
        bool additional = false;
        btScalar additionalFactor = btScalar(0.005);
        btScalar additionalLinearThresholdSqr = btScalar(0.01);
        btScalar additionalAngularThresholdSqr = btScalar(0.01);
    } damping;
    // Collision flags added to the rigid body, and to both query objects.
    int bodyFlags = 0;
    int queryFlags = 0;
    bool withRigidBody = true;
    bool withTickQuery = true;
    bool withInterpolatedQuery = true;
};

// Replaces whatever objects the proxy held (those are deleted, counted) with new ones. The proxy
// must not be in a world while this runs.
void buildPhysicsObjects(PhysicsProxy& proxy, const PhysicsObjectDescription& description);
