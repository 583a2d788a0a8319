light
lamp(float intensity = 1;)
{
	solar() { Cl = intensity; }
}
