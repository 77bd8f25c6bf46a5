#pragma once
// The statements that make a new save file, run in this order. The Character table stays inside
// a comment: no Character table exists in any file.
inline constexpr const char* kSaveSchemaText = R"SQL(
CREATE TABLE Game ( savegameversion INTEGER, flags INTEGER, seed INTEGER, mods BLOB );
CREATE TABLE World ( id INTEGER PRIMARY KEY, data BLOB );
CREATE TABLE RigidBody ( id INTEGER PRIMARY KEY, worldId INTEGER DEFAULT 0, data BLOB );
CREATE VIRTUAL TABLE RigidBodyBounds USING rtree( id, minX, maxX, minY, maxY );
CREATE TABLE ChildShape ( id INTEGER PRIMARY KEY, bodyId INTEGER, data BLOB, FOREIGN KEY( bodyId ) REFERENCES RigidBody( id ) );
CREATE TABLE Joint ( id INTEGER PRIMARY KEY, childShapeIdA INTEGER, childShapeIdB INTEGER, data BLOB, FOREIGN KEY( childShapeIdA ) REFERENCES ChildShape( id ), FOREIGN KEY( childShapeIdB ) REFERENCES ChildShape( id ) );
CREATE TABLE Controller ( id INTEGER PRIMARY KEY, hostId INTEGER, hostType INTEGER, data BLOB );
CREATE TABLE Harvestable ( id INTEGER PRIMARY KEY, worldId INTEGER, data BLOB );
CREATE TABLE Tool ( id INTEGER PRIMARY KEY, data BLOB );
CREATE VIRTUAL TABLE HarvestableBounds USING rtree( id, minX, maxX, minY, maxY );
CREATE TABLE Container ( id INTEGER PRIMARY KEY, data BLOB );
/* CREATE TABLE Character ( id INTEGER PRIMARY KEY, worldId INTEGER, data BLOB ); */
CREATE TABLE ScriptData ( id INTEGER, channel INTEGER, worldId INTEGER, flags INTEGER DEFAULT 7, data BLOB, PRIMARY KEY( id, channel ) );
CREATE TABLE GenericData ( id INTEGER, channel INTEGER, worldId INTEGER, flags INTEGER DEFAULT 7, data BLOB, PRIMARY KEY( id, channel ) );
CREATE TABLE GenericDataUuid ( id BINARY( 16 ), channel INTEGER, data BLOB, PRIMARY KEY( id, channel ) );
CREATE INDEX RigidBody_worldId_idx ON RigidBody(worldId);
CREATE INDEX ChildShape_bodyId_idx ON ChildShape(bodyId);
CREATE INDEX Joint_childShapeIdA_idx ON Joint(childShapeIdA);
CREATE INDEX Joint_childShapeIdB_idx ON Joint(childShapeIdB);
CREATE INDEX Controller_hostId_hostType_idx ON Controller(hostId, hostType);
)SQL";
