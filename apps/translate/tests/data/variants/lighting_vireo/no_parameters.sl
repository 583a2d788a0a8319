light beam(varying color C=0)
	{

	/* Lighting */
	Cl = C ; 

	/* Mix */
	}


